#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPrinting.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vorn::test {

// Stands in for the printer and the person at the preview: every report printed or
// previewed is kept (its pages, whether the print dialog was asked for, whether rows could be
// exported from the preview), and can be written into one PDF to be read back by tools we
// did not write. Installs itself for its lifetime.
class PrinterRecorder : public ReportPrintHandler
{
public:
    struct Job
    {
        enum class Kind { Print, Preview } kind;
        bool withDialog = false;
        PreparedReport report;
        PreviewOptions preview;
    };

    PrinterRecorder();
    ~PrinterRecorder() override;
    bool print(const PreparedReport &report, bool withDialog) override;
    void preview(const PreparedReport &report, const PreviewOptions &options) override;

    // Printing answers false (a cancelled print dialog) from now on.
    void cancelPrinting(bool cancel = true) { m_cancel = cancel; }
    const QList<Job> &jobs() const { return m_jobs; }
    int pageCount() const;
    // Every job's pages, in order, into one PDF.
    bool writePdf(const QString &path) const;

private:
    ReportPrintHandler *m_previous = nullptr;
    QList<Job> m_jobs;
    bool m_cancel = false;
};

// What tools we did not write read in a PDF file.
namespace PdfReadBack {

// pdfinfo: the number of pages, -1 when it cannot be read.
int pages(const QString &pdf);
// pdfinfo: "Page size:" of the first page, in points ("170.079 x 113.386 pts").
QString pageSize(const QString &pdf);
// pdftotext of one page (from 1), or of all pages when page is 0; layout kept.
QString text(const QString &pdf, int page = 0);
// pdftoppm at dpi + zbarimg: the QR codes found on one page (from 1).
QStringList qrCodes(const QString &pdf, int page, int dpi = 300);
// Whether the tools are installed.
bool available();

} // namespace PdfReadBack

} // namespace vorn::test
