/*
 * Sends print and preview requests through a replaceable handler, by default one built on Qt's
 * printing. That handler prints on the default printer, or on the first installed one when there
 * is no default. It prints full page with the report's page layout, optionally after a print
 * dialog limited to the report's pages. Preview runs the modal preview dialog. setHandler swaps in
 * another handler, and null restores Qt's.
 */
#include "ReportPrinting.h"

#include "PreparedReport.h"
#include "ReportPreviewDialog.h"
#include "platform/ui/Messages.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vorn {

namespace {

class QtPrintHandler : public ReportPrintHandler
{
public:
    PrintOutcome print(const PreparedReport &report, bool withDialog) override
    {
        QPrinterInfo target = QPrinterInfo::defaultPrinter();
        if (target.isNull()) {
            const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
            if (all.isEmpty())
                return PrintOutcome::NoPrinter;
            target = all.first();
        }
        QPrinter printer(target, QPrinter::HighResolution);
        printer.setFullPage(true);
        printer.setPageLayout(report.pageLayout());
        printer.setCollateCopies(false);
        if (withDialog) {
            QPrintDialog dialog(&printer);
            dialog.setMinMax(1, report.pageCount());
            if (dialog.exec() != QDialog::Accepted)
                return PrintOutcome::Cancelled;
        }
        // A print call that fails and a printer left in an error state both count as Failed.
        if (!report.print(printer) || printer.printerState() == QPrinter::Error)
            return PrintOutcome::Failed;
        return PrintOutcome::Printed;
    }

    void preview(const PreparedReport &report, const PreviewOptions &options) override
    {
        ReportPreviewDialog dialog(report, options);
        dialog.exec();
    }
};

QtPrintHandler &qtHandler()
{
    // Created on first use and kept for the rest of the program.
    static QtPrintHandler h;
    return h;
}

ReportPrintHandler *g_handler = nullptr;

ReportPrintHandler &current()
{
    return g_handler ? *g_handler : qtHandler();
}

} // namespace

namespace ReportPrinting {

PrintOutcome print(const PreparedReport &report, bool withDialog)
{
    const PrintOutcome outcome = current().print(report, withDialog);
    // Only NoPrinter is reported to the user here; other outcomes are left to the caller.
    if (outcome == PrintOutcome::NoPrinter)
        Messages::warning(QStringLiteral("提示"), noPrinterText());
    return outcome;
}

void preview(const PreparedReport &report, const PreviewOptions &options)
{
    current().preview(report, options);
}

QString noPrinterText()
{
    return QStringLiteral("没有安装打印机，无法打印！请先在系统中添加打印机。");
}

QString failedText()
{
    return QStringLiteral("打印失败！打印机没有接受打印任务，请检查打印机后重新打印。");
}

void setHandler(ReportPrintHandler *handler)
{
    g_handler = handler;
}

} // namespace ReportPrinting

} // namespace vorn
