#pragma once

#include <QPainter>
#include <QString>
#include <memory>

class QPdfWriter;

namespace vorn {

class PreparedReport;

// Writes reports one after the other into one PDF file as they come: each page is drawn and
// handed to the file at once, so a run of a thousand labels holds one label in memory, not a
// thousand. Each page has its report's paper size.
class PdfReportWriter
{
public:
    explicit PdfReportWriter(QString path, int resolution = 1200);
    ~PdfReportWriter();

    // False when the file cannot be written (error() says why).
    bool add(const PreparedReport &report);
    // Ends the file; a file that got no page gets one blank A4 page. False on failure.
    bool finish();
    int pageCount() const { return m_pages; }
    const QString &error() const { return m_error; }

private:
    QString m_path;
    int m_resolution;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    int m_pages = 0;
    bool m_failed = false;
    bool m_finished = false;
    QString m_error;
};

} // namespace vorn
