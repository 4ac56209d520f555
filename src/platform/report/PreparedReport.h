#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPainter;
class QPrinter;

namespace vorn {

// A report laid out into pages, ready to be drawn on any device: every text resolved, every
// picture read, positions in millimetres from the paper's top left. Pictures are read while
// the report is prepared, so a picture file may be replaced as soon as prepare() returns.
class PreparedReport
{
public:
    struct Op
    {
        enum class Kind : quint8 { Text, Picture, Line, Frame };
        Kind kind;
        int font = -1;     // text: index into fonts()
        int textFlags = 0; // Qt::AlignmentFlag | Qt::TextWordWrap
        double pen = 0.2;  // millimetres
        QRectF rect;       // millimetres
        QString text;
        QImage picture;
    };
    struct Page
    {
        // Shared between copies: the copies of a label in one preview cost one list of ops.
        QList<Op> ops;
    };

    PreparedReport() = default;
    PreparedReport(QSizeF paperMm, QString title);

    QSizeF paperSize() const { return m_paper; } // millimetres
    QPageLayout pageLayout() const;
    const QString &title() const { return m_title; }
    int pageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages[size_t(index)]; }
    Page &page(int index) { return m_pages[size_t(index)]; }
    const QList<QFont> &fonts() const { return m_fonts; }
    // Every text on a page, in the order drawn (for reading a report back).
    QStringList pageTexts(int index) const;

    // Draws one page with the painter's origin at the paper's top left; dpi: device pixels
    // per inch of the painter's device.
    void paintPage(QPainter &painter, int index, double dpi) const;
    // Every page (or the printer's page range) on a printer; false when the printer could not
    // be started.
    bool print(QPrinter &printer) const;

    // Writes reports one after the other into one PDF, each page in its report's paper size.
    static bool writePdf(const QString &path, const QList<const PreparedReport *> &reports,
                         QString *error = nullptr, int resolution = 1200);
    bool writePdf(const QString &path, QString *error = nullptr) const
    {
        return writePdf(path, {this}, error);
    }

    // Building (the layout of Report).
    Page &addPage();
    int fontIndex(const QFont &font);
    // Appends other's pages after these (one preview of many labels); the paper stays this
    // report's, or becomes other's when this one has no page yet.
    void appendPages(const PreparedReport &other);

private:
    QSizeF m_paper{210, 297};
    QString m_title;
    std::vector<Page> m_pages;
    QList<QFont> m_fonts;
};

} // namespace vorn
