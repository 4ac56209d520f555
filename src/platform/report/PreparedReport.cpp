#include "PreparedReport.h"

#include "PdfReportWriter.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace vorn {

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
            painter.drawImage(px(op.rect), op.picture);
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

void PreparedReport::print(QPrinter &printer) const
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
        return;
    const double dpi = printer.resolution();
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer.newPage();
        paintPage(painter, p - 1, dpi);
    }
    painter.end();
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
