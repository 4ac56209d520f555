#include "ReportPrinting.h"

#include "PreparedReport.h"
#include "platform/ui/Messages.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

namespace vorn {

namespace {

class QtPrintHandler : public ReportPrintHandler
{
public:
    bool print(const PreparedReport &report, bool withDialog) override
    {
        QPrinterInfo target = QPrinterInfo::defaultPrinter();
        if (target.isNull()) {
            const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
            if (all.isEmpty()) {
                Messages::warning(QStringLiteral("提示"), ReportPrinting::noPrinterText());
                return false;
            }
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
                return false;
        }
        report.print(printer);
        return printer.printerState() != QPrinter::Error;
    }

    void preview(const PreparedReport &report, const PreviewOptions &options) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setFullPage(true);
        printer.setPageLayout(report.pageLayout());
        QPrintPreviewDialog dialog(&printer);
        dialog.setWindowTitle(report.title());
        dialog.resize(1000, 760);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                         [&report](QPrinter *p) { report.print(*p); });
        if (options.exportRows) {
            if (auto *bar = dialog.findChild<QToolBar *>()) {
                bar->addSeparator();
                QAction *xls = bar->addAction(QStringLiteral("导出Excel"));
                xls->setObjectName(QStringLiteral("exportRows"));
                auto exportRows = options.exportRows;
                QObject::connect(xls, &QAction::triggered, &dialog,
                                 [&dialog, exportRows] { exportRows(&dialog); });
            }
        }
        dialog.exec();
    }
};

QtPrintHandler &qtHandler()
{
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

bool print(const PreparedReport &report, bool withDialog)
{
    return current().print(report, withDialog);
}

void preview(const PreparedReport &report, const PreviewOptions &options)
{
    current().preview(report, options);
}

QString noPrinterText()
{
    return QStringLiteral("没有安装打印机，无法打印！请先在系统中添加打印机。");
}

void setHandler(ReportPrintHandler *handler)
{
    g_handler = handler;
}

} // namespace ReportPrinting

} // namespace vorn
