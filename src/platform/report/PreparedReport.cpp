#include "PreparedReport.h"

#include "PdfReportWriter.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace vorn {

namespace {

// The dark pixels of a two-colour (1-bit) picture as rectangles in pixels: each run of dark
// pixels in a row is one rectangle, grown downwards while the rows below repeat it, so a QR
// module of 3 × 3 pixels, or a row of them, is one rectangle.
QList<QRect> darkPixels(const QImage &picture)
{
    const int w = picture.width(), h = picture.height();
    QList<bool> dark(picture.colorCount());
    for (int i = 0; i < picture.colorCount(); ++i) {
        const QRgb c = picture.color(i);
        dark[i] = qAlpha(c) >= 128 && qGray(c) < 128;
    }
    struct Run
    {
        int x0, x1, top;
    };
    QList<Run> open, next;
    QList<QRect> rects;
    auto close = [&](const Run &r, int bottom) {
        rects.append(QRect(r.x0, r.top, r.x1 - r.x0, bottom - r.top));
    };
    for (int y = 0; y <= h; ++y) {
        next.clear();
        qsizetype k = 0; // open runs are sorted by x0, as are the runs of a row
        for (int x = 0; y < h && x < w;) {
            if (!dark[picture.pixelIndex(x, y)]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && dark[picture.pixelIndex(x, y)])
                ++x;
            while (k < open.size() && open[k].x0 < x0)
                close(open[k++], y);
            if (k < open.size() && open[k].x0 == x0 && open[k].x1 == x)
                next.append(open[k++]);
            else
                next.append({x0, x, y});
        }
        while (k < open.size())
            close(open[k++], y);
        open.swap(next);
    }
    return rects;
}

} // namespace

PreparedReport::PreparedReport(QSizeF paperMm, QString title)
    : m_paper(paperMm), m_title(std::move(title))
{
}

QPageLayout PreparedReport::pageLayout() const
{
    // A page wider than high is a landscape page of the same paper turned.
    const bool wide = m_paper.width() > m_paper.height();
    const QSizeF upright = wide ? m_paper.transposed() : m_paper;
    return QPageLayout(QPageSize(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

PreparedReport::Page &PreparedReport::addPage()
{
    m_pages.emplace_back();
    return m_pages.back();
}

int PreparedReport::fontIndex(const QFont &font)
{
    m_fonts.append(font);
    return int(m_fonts.size()) - 1;
}

void PreparedReport::appendPages(const PreparedReport &other)
{
    if (m_pages.empty() && m_fonts.isEmpty()) {
        m_paper = other.m_paper;
        m_title = other.m_title;
    }
    // Fonts found among these keep their index; when every index stays, the pages are shared
    // as they are.
    QList<int> fontMap;
    bool same = true;
    for (qsizetype i = 0; i < other.m_fonts.size(); ++i) {
        qsizetype at = m_fonts.indexOf(other.m_fonts[i]);
        if (at < 0) {
            m_fonts.append(other.m_fonts[i]);
            at = m_fonts.size() - 1;
        }
        fontMap.append(int(at));
        same = same && at == i;
    }
    for (const Page &page : other.m_pages) {
        m_pages.push_back(page);
        if (same)
            continue;
        for (Op &op : m_pages.back().ops)
            if (op.font >= 0)
                op.font = fontMap[op.font];
    }
}

QStringList PreparedReport::pageTexts(int index) const
{
    QStringList out;
    for (const Op &op : page(index).ops)
        if (op.kind == Op::Kind::Text)
            out << op.text;
    return out;
}

void PreparedReport::paintPage(QPainter &painter, int index, double dpi) const
{
    const double k = dpi / 25.4; // device pixels per millimetre
    auto px = [k](const QRectF &r) {
        return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
    };
    int currentFont = -1;
    double currentPen = -1;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Op &op : page(index).ops) {
        if (op.kind != Op::Kind::Text && op.kind != Op::Kind::Picture && op.pen != currentPen) {
            QPen pen(Qt::black);
            pen.setWidthF(op.pen * k);
            painter.setPen(pen);
            currentPen = op.pen;
        }
        switch (op.kind) {
        case Op::Kind::Text:
            if (op.font != currentFont) {
                painter.setFont(m_fonts[op.font]);
                currentFont = op.font;
            }
            if (currentPen != 0) {
                painter.setPen(Qt::black);
                currentPen = 0;
            }
            painter.drawText(px(op.rect), op.textFlags, op.text);
            break;
        case Op::Kind::Picture:
            if (op.picture.depth() == 1) {
                // A two-colour picture (a QR code) is drawn as filled squares: a PDF then holds
                // it without loss (Qt would write a JPEG that blurs the module edges) and a
                // printer lays its modules on its own dots at any resolution.
                // In the picture's own pixels, so that a PDF writes each as four small
                // whole numbers; filled together, so that no seam shows between them.
                const QRectF to = px(op.rect);
                const QList<QRect> rects = darkPixels(op.picture);
                painter.save();
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                painter.translate(to.topLeft());
                painter.scale(to.width() / op.picture.width(), to.height() / op.picture.height());
                painter.drawRects(rects.constData(), int(rects.size()));
                painter.restore();
            } else {
                painter.drawImage(px(op.rect), op.picture);
            }
            break;
        case Op::Kind::Line:
            painter.drawLine(QPointF(op.rect.left() * k, op.rect.top() * k),
                             QPointF(op.rect.right() * k, op.rect.bottom() * k));
            break;
        case Op::Kind::Frame:
            painter.drawRect(px(op.rect));
            break;
        }
    }
    painter.restore();
}

bool PreparedReport::print(QPrinter &printer) const
{
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    printer.setDocName(m_title);
    int from = 1, to = pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(pageCount(), printer.toPage() > 0 ? printer.toPage() : pageCount());
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dpi = printer.resolution();
    bool ok = true;
    for (int p = from; p <= to; ++p) {
        if (p > from && !printer.newPage())
            ok = false;
        paintPage(painter, p - 1, dpi);
    }
    return painter.end() && ok;
}

bool PreparedReport::writePdf(const QString &path, const QList<const PreparedReport *> &reports,
                              QString *error, int resolution)
{
    PdfReportWriter writer(path, resolution);
    for (const PreparedReport *r : reports)
        writer.add(*r);
    const bool ok = writer.finish();
    if (!ok && error)
        *error = writer.error();
    return ok;
}

} // namespace vorn
