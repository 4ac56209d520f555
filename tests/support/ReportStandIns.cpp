/*
 * Records print and preview jobs instead of sending them anywhere, and reads PDF files back
 * through external command-line tools. The recorder registers itself as the print handler on
 * construction and clears the handler on destruction. print consults the refusal settings before
 * keeping a job, and writePdf joins every kept job into one file.
 */
#include "ReportStandIns.h"

#include "platform/report/PdfReportWriter.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vorn::test {

PrinterRecorder::PrinterRecorder()
{
    ReportPrinting::setHandler(this);
}

PrinterRecorder::~PrinterRecorder()
{
    ReportPrinting::setHandler(nullptr);
}

PrintOutcome PrinterRecorder::print(const PreparedReport &report, bool withDialog)
{
    // The hook runs for every print call, refused ones included.
    if (m_whilePrinting)
        m_whilePrinting();
    // m_takesMore counts down to 0, and -1 never changes. After refuseAfter(2) the first two jobs
    // are kept, and the third returns the refusal without being recorded.
    if (m_takesMore == 0)
        return m_refusal;
    if (m_takesMore > 0)
        --m_takesMore;
    m_jobs.append({Job::Kind::Print, withDialog, report, {}});
    return PrintOutcome::Printed;
}

void PrinterRecorder::preview(const PreparedReport &report, const PreviewOptions &options)
{
    m_jobs.append({Job::Kind::Preview, false, report, options});
}

int PrinterRecorder::pageCount() const
{
    int n = 0;
    for (const Job &j : m_jobs)
        n += j.report.pageCount();
    return n;
}

bool PrinterRecorder::writePdf(const QString &path) const
{
    PdfReportWriter writer(path);
    // The first report the writer cannot add ends the write with false.
    for (const Job &j : m_jobs)
        if (!writer.add(j.report))
            return false;
    return writer.finish();
}

namespace PdfReadBack {

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 120000 ms. A tool that does not finish in time, or does not start, yields an
    // empty string.
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString info(const QString &pdf)
{
    return run(QStringLiteral("pdfinfo"), {pdf});
}

} // namespace

bool available()
{
    for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

int pages(const QString &pdf)
{
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pageSize(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("^Page size:\\s+(.*)$"),
                                      QRegularExpression::MultilineOption)
                       .match(info(pdf));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString text(const QString &pdf, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // With -f and -l on the same page only that page is extracted; "-" sends the text to standard
    // output.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

QStringList qrCodes(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    // -singlefile drops the page suffix, so the image is exactly stem.png. It lives in the
    // temporary folder, which is removed when the function returns.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
         QStringLiteral("-singlefile"), pdf, stem});
    const QString out =
        run(QStringLiteral("zbarimg"),
            {QStringLiteral("-q"), QStringLiteral("--raw"), stem + QStringLiteral(".png")});
    // zbarimg --raw prints one decoded value per line.
    QStringList codes = out.split(u'\n', Qt::SkipEmptyParts);
    for (QString &c : codes)
        c = c.trimmed();
    return codes;
}

} // namespace PdfReadBack

} // namespace vorn::test
