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

// Printing and previewing go through here, so that tests can stand in for the printer and
// the person at the preview. Production prints with QPrinter and previews in a
// ReportPreviewDialog (Qt's print preview with save, open and find).
class ReportPrintHandler
{
public:
    virtual ~ReportPrintHandler() = default;
    // True when the pages were handed to a printer; false when none is installed or the
    // user cancelled the print dialog.
    virtual bool print(const PreparedReport &report, bool withDialog) = 0;
    virtual void preview(const PreparedReport &report, const PreviewOptions &options) = 0;
};

namespace ReportPrinting {

// Prints to the default printer, after the print dialog when withDialog; with no printer
// installed tells the user so ("没有安装打印机，无法打印！") and returns false.
bool print(const PreparedReport &report, bool withDialog = false);
void preview(const PreparedReport &report, const PreviewOptions &options = {});

// The message shown when no printer is installed.
QString noPrinterText();

// nullptr restores the printer and the preview window.
void setHandler(ReportPrintHandler *handler);

} // namespace ReportPrinting

} // namespace vorn
