/*
 * Loads a report template, sets its variables, prepares its pages from the request's rows or from
 * an empty source, then prints them, writes a PDF or previews them. Each failure path returns
 * false, and most of them show a message first; a cancelled print or a missing printer returns
 * false without one here. When rows are given, the preview gets an export action that shares the
 * row source through a shared pointer and writes .xlsx or .xls depending on the chosen file name.
 */
#include "ReportSheet.h"

#include "GridExport.h"
#include "LabelRun.h"
#include "platform/db/DataSet.h"
#include "platform/report/PdfReportWriter.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPrinting.h"
#include "platform/report/ReportRowsXls.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Messages.h"

#include <QFileInfo>
#include <memory>
#include <optional>

namespace vorn {

bool RunSheet(const SheetRequest &request)
{
    // The name is trimmed, so blanks around it do not change which file is looked up.
    const QString path = ReportTemplatePath(request.programFolder, request.templateName.trimmed());
    if (!QFileInfo::exists(path)) {
        Messages::plain(QStringLiteral("提示"), QStringLiteral("没有找") + path);
        return false;
    }
    // The optional lets the report be built inside the try block and still be used after it.
    std::optional<Report> report;
    try {
        report.emplace(Report::load(path));
    } catch (const ReportError &e) {
        Messages::warning(QStringLiteral("提示"), e.message());
        return false;
    }
    // Variables are set before prepare, so the prepared pages already carry them.
    for (const auto &[name, value] : request.variables)
        report->setVariable(name, value);
    // Shared with the preview's export, which may run as long as the preview is open.
    std::shared_ptr<ReportSource> source;
    // With no rows (the letter paper), an empty source still lets the template produce its pages.
    if (request.rows)
        source = std::make_shared<DataSetSource>(*request.rows, DataSetSource::Rows::All);
    else
        source = std::make_shared<EmptySource>();
    // The pages are prepared once, whichever output is chosen below.
    const PreparedReport pages = report->prepare(*source);

    switch (request.output) {
    case SheetRequest::Output::Print:
    case SheetRequest::Output::PrintWithDialog:
        // True asks the user through the print dialog; false prints without it.
        switch (
            ReportPrinting::print(pages, request.output == SheetRequest::Output::PrintWithDialog)) {
        case PrintOutcome::Printed:
            return true;
        case PrintOutcome::Failed:
            Messages::warning(QStringLiteral("提示"), ReportPrinting::failedText());
            return false;
        case PrintOutcome::Cancelled:
        case PrintOutcome::NoPrinter: // said already
            return false;
        }
        // Reached only for an outcome outside the cases above.
        return false;
    case SheetRequest::Output::Pdf: {
        QString error;
        if (!pages.writePdf(request.pdfPath, &error)) {
            Messages::warning(QStringLiteral("提示"), error);
            return false;
        }
        return true;
    }
    case SheetRequest::Output::Preview:
        // Preview leaves the switch and continues below.
        break;
    }
    PreviewOptions preview;
    // Only a sheet over rows gets an export action; the letter paper preview has none.
    if (request.rows) {
        const ReportColumns columns = reportColumns(report->reportTemplate());
        // With an empty xlsName and a template name of " 拿样清单", the proposed file name is "拿样清单".
        const QString proposed =
            request.xlsName.isEmpty() ? request.templateName.trimmed() : request.xlsName;
        // The lambda holds its own share of the source, so the rows stay available for as long as
        // the preview keeps the action.
        std::shared_ptr<const ReportSource> rows = source;
        preview.exportRows = [columns, proposed, rows](QWidget *parent) {
            const QString chosen =
                FileDialogs::saveFileName(parent, QString(), proposed, exportFilter(), true);
            if (chosen.isEmpty())
                return;
            QString error;
            // A name ending in .xlsx goes to the xlsx writer; any other name is given the .xls
            // extension and goes to the xls writer.
            const bool written =
                isXlsxPath(chosen)
                    ? writeReportRowsXlsx(chosen, columns, *rows, &error)
                    : writeReportRowsXls(ChangeFileExt(chosen, QStringLiteral(".xls")), columns,
                                         *rows, &error);
            if (written)
                Messages::plain(QStringLiteral("提示信息"), QStringLiteral("成功导出!"));
            else
                Messages::plain(QStringLiteral("提示信息"), QStringLiteral("导出失败!"));
        };
    }
    // True is returned once the preview is shown, whatever the user does in it.
    ReportPrinting::preview(pages, preview);
    return true;
}

} // namespace vorn
