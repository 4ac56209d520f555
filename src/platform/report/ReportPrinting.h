#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vorn {

class PreparedReport;

// What a preview offers besides the pages.
struct PreviewOptions
{
    // Shown as "导出Excel" in the preview's tool bar when set: writes the report's rows to an
    // .xls or .xlsx file (the preview window is the parent for the file choice).
    std::function<void(QWidget *)> exportRows;
};

// How a print ended.
enum class PrintOutcome {
    Printed,   // the pages were handed to the printer
    Cancelled, // the user cancelled the print dialog
    NoPrinter, // no printer is installed
    Failed,    // the printer did not take the pages
};

// Printing and previewing go through here, so that tests can stand in for the printer and
// the person at the preview. Production prints with QPrinter and previews in a
// ReportPreviewDialog (Qt's print preview with save, open and find).
class ReportPrintHandler
{
public:
    virtual ~ReportPrintHandler() = default;
    // Shows no message: ReportPrinting::print says what the user must hear.
    virtual PrintOutcome print(const PreparedReport &report, bool withDialog) = 0;
    virtual void preview(const PreparedReport &report, const PreviewOptions &options) = 0;
};

namespace ReportPrinting {

// Prints to the default printer, after the print dialog when withDialog; with no printer
// installed tells the user so ("没有安装打印机，无法打印！"). A printer that fails is left to
// the caller to name (failedText()), who knows what was printed before; a cancel needs no
// message.
PrintOutcome print(const PreparedReport &report, bool withDialog = false);
void preview(const PreparedReport &report, const PreviewOptions &options = {});

// The message shown when no printer is installed.
QString noPrinterText();
// The message shown when the printer did not take the pages.
QString failedText();

// nullptr restores the printer and the preview window.
void setHandler(ReportPrintHandler *handler);

} // namespace ReportPrinting

} // namespace vorn
