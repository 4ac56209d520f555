#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportPrinting.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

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
    PrintOutcome print(const PreparedReport &report, bool withDialog) override;
    void preview(const PreparedReport &report, const PreviewOptions &options) override;

    // Printing answers as a cancelled print dialog from now on.
    void cancelPrinting(bool cancel = true)
    {
        m_refusal = cancel ? PrintOutcome::Cancelled : PrintOutcome::Printed;
        m_takesMore = cancel ? 0 : -1;
    }
    // The printer takes `jobs` more jobs, then answers `outcome` (a printer that fails).
    void refuseAfter(int jobs, PrintOutcome outcome = PrintOutcome::Failed)
    {
        m_refusal = outcome;
        m_takesMore = jobs;
    }
    // Runs before each job is taken, as a slow printer or a person at the screen would.
    void whilePrinting(std::function<void()> f) { m_whilePrinting = std::move(f); }
    const QList<Job> &jobs() const { return m_jobs; }
    int pageCount() const;
    // Every job's pages, in order, into one PDF.
    bool writePdf(const QString &path) const;

private:
    ReportPrintHandler *m_previous = nullptr;
    QList<Job> m_jobs;
    PrintOutcome m_refusal = PrintOutcome::Printed;
    int m_takesMore = -1; // jobs taken before m_refusal; -1: every job
    std::function<void()> m_whilePrinting;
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
