/*
 * Draws PreparedReport pages into one PDF through a single QPdfWriter and QPainter. The painter
 * begins on the first page, each later page calls newPage, and finish ends the painter and
 * destroys the writer to close the file. The destructor calls finish, so the file is closed even
 * without an explicit call, and after a failure or finish, add returns false.
 */
#include "PdfReportWriter.h"

#include "PreparedReport.h"

#include <QPageSize>
#include <QPdfWriter>

namespace vorn {

PdfReportWriter::PdfReportWriter(QString path, int resolution)
    : m_path(std::move(path)), m_resolution(resolution),
      m_writer(std::make_unique<QPdfWriter>(m_path))
{
    m_writer->setResolution(resolution);
    m_writer->setCreator(QStringLiteral("VORN"));
}

PdfReportWriter::~PdfReportWriter()
{
    finish();
}

bool PdfReportWriter::add(const PreparedReport &report)
{
    if (m_failed || m_finished)
        return false;
    for (int p = 0; p < report.pageCount(); ++p) {
        const QPageLayout layout = report.pageLayout();
        // The painter begins only on the first page, after that page's layout is set, because
        // beginning opens the first page.
        if (m_pages == 0) {
            m_writer->setTitle(report.title());
            m_writer->setPageLayout(layout);
            if (!m_painter.begin(m_writer.get())) {
                m_failed = true;
                m_error = QStringLiteral("无法写入文件：") + m_path;
                return false;
            }
        } else {
            if (!(m_writer->pageLayout().fullRectPoints() == layout.fullRectPoints()))
                m_writer->setPageLayout(layout);
            m_writer->newPage();
        }
        report.paintPage(m_painter, p, m_resolution);
        ++m_pages;
    }
    return true;
}

bool PdfReportWriter::finish()
{
    if (m_finished)
        return !m_failed;
    m_finished = true;
    if (m_failed)
        return false;
    // A file that got no page still needs the painter begun once, which yields the one blank A4
    // page.
    if (m_pages == 0) {
        m_writer->setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        if (!m_painter.begin(m_writer.get())) {
            m_failed = true;
            m_error = QStringLiteral("无法写入文件：") + m_path;
            return false;
        }
    }
    m_painter.end();
    // Destroying the writer closes the file; m_finished keeps add and finish from touching it
    // afterwards.
    m_writer.reset();
    return true;
}

} // namespace vorn
