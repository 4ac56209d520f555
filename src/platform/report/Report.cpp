/*
 * Turns a report template and a source of rows into prepared pages of drawing operations. Report
 * keeps the named variables, and prepare() builds a Layout that is used once. Its constructor
 * resolves every bracketed name of the template. run() then places the data rows and the summary
 * on pages in a first pass, so the page count is known, and emits the header, footer and band
 * operations in a second pass. Values become text through reportValueText, and fonts and picture
 * files are cached for each prepare() call.
 */
#include "Report.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace vorn {

QString reportValueText(const QVariant &value, const QString &format)
{
    // An invalid or null value gives an empty text; each type below has its own default pattern
    // when format is empty.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return dt.toString(format);
        // A date-time at exactly midnight is taken as a bare date and drops its "00:00:00".
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double v = value.toDouble();
        // "0" or "0.00": fixed decimals, as many as the zeros after the point.
        if (!format.isEmpty() && format.startsWith(u'0')) {
            const qsizetype dot = format.indexOf(u'.');
            // "0.00" has size 4 and its dot at 1, so 4 - 1 - 1 = 2 decimals and 3.14159 shows
            // "3.14"; "0" gives no decimals, so 3.7 shows "4".
            const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
            return QString::number(v, 'f', decimals);
        }
        // Without a format that starts with '0' (a date pattern given for a number is ignored),
        // floating values print with up to 15 significant digits and integers print as they are.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return QString::number(v, 'g', 15);
        return value.toString();
    }
    case QMetaType::Bool:
        // Booleans show as "1" and "0", never as words.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return QString(); // pictures and other bytes have no text
    default:
        break;
    }
    // Other types, strings among them, use QVariant's own text; with a numeric format, a text that
    // parses as a number is formatted again as a double, so " 12.5 " with "0.00" shows "12.50",
    // while a text that does not parse is left as it is.
    QString text = value.toString();
    if (!format.isEmpty() && format.startsWith(u'0')) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (ok)
            return reportValueText(v, format);
    }
    return text;
}

Report::Report(ReportTemplate tmpl) : m_template(std::move(tmpl)) {}

void Report::setVariable(const QString &name, const QVariant &value)
{
    // Names are trimmed and lower-cased, so " Printer " and "printer" are one variable; setting it
    // again replaces the value.
    m_variables.insert(name.trimmed().toLower(), value);
}

QVariant Report::variable(const QString &name) const
{
    // An unset name gives an invalid QVariant.
    return m_variables.value(name.trimmed().toLower());
}

namespace {

constexpr double mmPerInch = 25.4;
// Text is measured at the PDF writer's resolution, so that wrapped lines break where they are
// drawn.
constexpr double measureDpi = 1200;
// Text inside a bordered cell keeps this distance from the left and right lines.
constexpr double cellPadding = 0.8;

// Where a [name] of a template comes from, decided once per prepare().
struct Ref
{
    enum Kind : quint8 { None, Page, Pages, Line, Date, Time, Variable, Field } kind = None;
    // Column index from ReportSource::fieldIndex, set only for Field; -1 otherwise.
    int field = -1;
    QVariant value; // Variable
};

class Layout
{
public:
    Layout(const ReportTemplate &t, const QHash<QString, QVariant> &vars, const ReportSource &src)
        : m_t(t), m_vars(vars), m_src(src), m_out(t.paper, t.title)
    {
        // The one-pixel image serves only as the paint device whose resolution QFontMetricsF
        // measures at.
        m_measure = QImage(1, 1, QImage::Format_Mono);
        // 1200 / 25.4 × 1000 ≈ 47244 dots per metre.
        const int dpm = int(std::lround(measureDpi / mmPerInch * 1000));
        m_measure.setDotsPerMeterX(dpm);
        m_measure.setDotsPerMeterY(dpm);
        // Every reference is resolved before any text is made, since text() and picture() read
        // m_refs with operator[] and rely on finding the entry there.
        for (const ReportBand &b : m_t.bands)
            for (const ReportItem &it : b.items)
                for (const ReportText::Piece &p : it.text.pieces)
                    if (p.ref)
                        resolve(p.text);
        // Taken once, so every page of one prepare() shows the same [DATE] and [TIME].
        m_today = QDateTime::currentDateTime();
    }

    PreparedReport run()
    {
        const ReportBand &header = m_t.band(ReportBand::Header);
        const ReportBand &footer = m_t.band(ReportBand::Footer);
        const ReportBand &data = m_t.band(ReportBand::Data);
        const ReportBand &summary = m_t.band(ReportBand::Summary);
        // Bands are laid between the page header and the page footer; an absent header or footer
        // takes no room.
        const double top = m_t.margins.top() + (header.present ? header.height : 0);
        const double bottom =
            m_t.paper.height() - m_t.margins.bottom() - (footer.present ? footer.height : 0);

        // First the rows are placed on pages; page numbers are known only afterwards.
        struct Placed
        {
            const ReportBand *band;
            int row;
            int page;
            double y, height;
        };
        std::vector<Placed> placed;
        // One entry per page, its index equal to the page number, holding the page's first data
        // row or -1; startPage() appends the entry for each new page.
        std::vector<int> firstRowOfPage{-1};
        int page = 0;
        double y = top;
        // Without a data band no rows are placed, whatever the source holds.
        const int rows = data.present ? m_src.rowCount() : 0;
        placed.reserve(size_t(rows) + 1);
        auto startPage = [&] {
            ++page;
            firstRowOfPage.push_back(-1);
            y = top;
        };
        for (int row = 0; row < rows; ++row) {
            const double h = bandHeight(data, row);
            // A row on an empty page stays there even when it is taller than the space, so an
            // oversized row cannot open pages without end, and newPage never leaves the first page
            // blank. Example: top 30 and bottom 270 with rows 50 high: four rows fill 30 to 230,
            // the fifth would end at 280 > 270, so it starts page 2 at 30. The 1e-9 absorbs
            // rounding in summed heights.
            const bool fresh = y <= top + 1e-9;
            if (!fresh && (data.newPage || y + h > bottom + 1e-9))
                startPage();
            placed.push_back({&data, row, page, y, h});
            if (firstRowOfPage[size_t(page)] < 0)
                firstRowOfPage[size_t(page)] = row;
            y += h;
        }
        if (summary.present) {
            // The summary shows the last row's fields, or none when there are no rows, and moves
            // to a new page only when it does not fit under rows already there.
            const int row = rows > 0 ? rows - 1 : -1;
            const double h = bandHeight(summary, row);
            if (y > top + 1e-9 && y + h > bottom + 1e-9)
                startPage();
            placed.push_back({&summary, row, page, y, h});
        }

        // There is at least one page, even with no rows and no summary.
        m_pages = page + 1;
        for (int p = 0; p < m_pages; ++p)
            m_out.addPage();
        const double left = m_t.margins.left();
        // A page with no data row of its own, such as one holding only the summary, shows the
        // first row's fields in its header and footer, or none when the source is empty.
        const int anyRow = m_src.rowCount() > 0 ? 0 : -1;
        for (int p = 0; p < m_pages; ++p) {
            // The page header and footer show the fields of the page's first row.
            const int row = firstRowOfPage[size_t(p)] >= 0 ? firstRowOfPage[size_t(p)] : anyRow;
            if (header.present)
                place(header, row, p, left, m_t.margins.top(), header.height);
            if (footer.present)
                place(footer, row, p, left, bottom, footer.height);
        }
        for (const Placed &pl : placed)
            place(*pl.band, pl.row, pl.page, left, pl.y, pl.height);
        return std::move(m_out);
    }

private:
    // Precedence: built-in names first, then variables, then fields. A variable therefore hides a
    // field of the same name but cannot replace [PAGE] or another built-in. A name that matches
    // nothing is stored as None.
    const Ref &resolve(const QString &name)
    {
        const QString key = name.toLower();
        auto it = m_refs.find(key);
        if (it != m_refs.end())
            return *it;
        Ref r;
        if (key == u"page")
            r.kind = Ref::Page;
        else if (key == u"pages")
            r.kind = Ref::Pages;
        else if (key == u"line")
            r.kind = Ref::Line;
        else if (key == u"date")
            r.kind = Ref::Date;
        else if (key == u"time")
            r.kind = Ref::Time;
        else if (auto v = m_vars.find(key); v != m_vars.end())
            r.kind = Ref::Variable, r.value = *v;
        else if (const int f = m_src.fieldIndex(name); f >= 0)
            r.kind = Ref::Field, r.field = f;
        // Cached under the lower-cased name, so each name is looked up once per prepare().
        return *m_refs.insert(key, r);
    }

    QString text(const ReportText &t, int row, int page)
    {
        if (t.isLiteral())
            return t.literal();
        QString out;
        for (const ReportText::Piece &p : t.pieces) {
            if (!p.ref) {
                out += p.text;
                continue;
            }
            const Ref &r = m_refs[p.text.toLower()];
            switch (r.kind) {
            case Ref::Page:
                // Page numbers are shown from 1.
                out += QString::number(page + 1);
                break;
            case Ref::Pages:
                // m_pages holds the final count only in run()'s second pass; while bands are
                // measured it is still 1.
                out += QString::number(m_pages);
                break;
            case Ref::Line:
                // Without a row (-1), [LINE] and fields show nothing.
                if (row >= 0)
                    out += QString::number(row + 1);
                break;
            case Ref::Date:
                out += reportValueText(m_today.date(), p.format);
                break;
            case Ref::Time:
                out += reportValueText(m_today.time(), p.format);
                break;
            case Ref::Variable:
                out += reportValueText(r.value, p.format);
                break;
            case Ref::Field:
                if (row >= 0)
                    out += reportValueText(m_src.value(row, r.field), p.format);
                break;
            case Ref::None:
                break; // an unknown name shows nothing
            }
        }
        return out;
    }

    QFont font(const ReportFont &f) const
    {
        QFont q(f.family);
        q.setPointSizeF(f.size);
        q.setBold(f.bold);
        q.setItalic(f.italic);
        q.setUnderline(f.underline);
        return q;
    }

    int fontIndex(const ReportFont &f)
    {
        // The key joins every attribute: family "Sans", size 9, bold and italic give "Sans|9bi-".
        // Each distinct font is registered with the PreparedReport once per prepare(), and later
        // uses refer to it by index.
        const QString key = f.family + QChar(u'|') + QString::number(f.size) +
                            QChar(f.bold ? u'b' : u'-') + QChar(f.italic ? u'i' : u'-') +
                            QChar(f.underline ? u'u' : u'-');
        auto it = m_fontIndex.find(key);
        if (it == m_fontIndex.end())
            it = m_fontIndex.insert(key, m_out.fontIndex(font(f)));
        return *it;
    }

    // The height a band takes for a row: its own, or more where it grows with wrapped text.
    double bandHeight(const ReportBand &band, int row)
    {
        double h = band.height;
        // A band that does not grow keeps its height, however long its text.
        if (!band.grow)
            return h;
        for (const ReportItem &it : band.items) {
            if (it.kind != ReportItem::Kind::Text || !it.wrap)
                continue;
            // Text is measured as on the first page, so page references count as page 1 of 1 here.
            const QString s = text(it.text, row, 0);
            if (s.isEmpty())
                continue;
            const QFontMetricsF fm(m_out.fonts()[fontIndex(it.font)], &m_measure);
            // A bordered cell loses its padding on both sides: a 40 mm cell leaves 38.4 mm, about
            // 1814 pixels at 1200 dpi.
            const double width = it.rect.width() - (it.border ? 2 * cellPadding : 0);
            const double widthPx = width * measureDpi / mmPerInch;
            const QRectF need =
                fm.boundingRect(QRectF(0, 0, widthPx, 1e9), Qt::TextWordWrap | Qt::AlignLeft, s);
            // The pixels are turned back into millimetres, with 0.6 mm of slack.
            const double needMm = need.height() * mmPerInch / measureDpi + 0.6;
            // The item keeps its distance from the band's top and the room below it: in an 8 mm
            // band, an item from 1 to 7 mm whose text needs 14 mm makes the band 1 + 14 + 1 = 16
            // mm. The tallest item wins.
            h = std::max(h, it.rect.y() + needMm + (band.height - it.rect.bottom()));
        }
        return h;
    }

    void place(const ReportBand &band, int row, int page, double x0, double y0, double height)
    {
        PreparedReport::Page &pg = m_out.page(page);
        // This is how much the band grew over its template height; it is 0 for a band at its own
        // height.
        const double extra = height - band.height;
        for (const ReportItem &it : band.items) {
            PreparedReport::Op op;
            op.pen = it.penWidth;
            // Item rectangles are relative to the band; x0 and y0 put them on the page, in
            // millimetres.
            op.rect = it.rect.translated(x0, y0);
            switch (it.kind) {
            case ReportItem::Kind::Text: {
                op.kind = PreparedReport::Op::Kind::Text;
                op.text = text(it.text, row, page);
                // Items of a grown band reach down with it: cells of a table row stay even.
                if (band.grow && extra > 0)
                    op.rect.setHeight(op.rect.height() + extra);
                // An empty text without a border draws nothing; a bordered one still draws its
                // frame, so table lines stay whole.
                if (op.text.isEmpty() && !it.border)
                    continue;
                op.font = fontIndex(it.font);
                // Anything but Left or Center aligns right, and anything but Top or Middle aligns
                // bottom.
                int flags = it.align == ReportItem::HAlign::Left     ? Qt::AlignLeft
                            : it.align == ReportItem::HAlign::Center ? Qt::AlignHCenter
                                                                     : Qt::AlignRight;
                flags |= it.valign == ReportItem::VAlign::Top      ? Qt::AlignTop
                         : it.valign == ReportItem::VAlign::Middle ? Qt::AlignVCenter
                                                                   : Qt::AlignBottom;
                if (it.wrap)
                    flags |= Qt::TextWordWrap;
                op.textFlags = flags;
                // The frame is pushed before the text and takes the rectangle before padding, so
                // the text lies inside its lines.
                if (it.border) {
                    PreparedReport::Op frame;
                    frame.kind = PreparedReport::Op::Kind::Frame;
                    frame.pen = it.penWidth;
                    frame.rect = op.rect;
                    pg.ops.push_back(std::move(frame));
                }
                if (op.text.isEmpty())
                    continue;
                if (it.border)
                    op.rect.adjust(cellPadding, 0, -cellPadding, 0);
                break;
            }
            case ReportItem::Kind::Picture: {
                op.kind = PreparedReport::Op::Kind::Picture;
                op.picture = picture(it.text, row);
                // A picture that cannot be had draws nothing.
                if (op.picture.isNull())
                    continue;
                if (!it.stretch) { // the picture's proportions kept, centred in its place
                    QSizeF s = op.picture.size();
                    s.scale(op.rect.size(), Qt::KeepAspectRatio);
                    // A 400×200 picture in a 30×30 mm place becomes 30×15 mm, 7.5 mm below the
                    // place's top.
                    op.rect = QRectF(op.rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                break;
            }
            case ReportItem::Kind::Line:
                // Lines neither grow with the band nor get padding.
                op.kind = PreparedReport::Op::Kind::Line;
                break;
            case ReportItem::Kind::Frame:
                op.kind = PreparedReport::Op::Kind::Frame;
                if (band.grow && extra > 0)
                    op.rect.setHeight(op.rect.height() + extra);
                break;
            }
            pg.ops.push_back(std::move(op));
        }
    }

    // A picture from a file path, or from picture bytes held in a field or variable.
    QImage picture(const ReportText &source, int row)
    {
        // Only a reference standing alone can give bytes or an image; text mixed with references
        // is read as a file path.
        if (source.pieces.size() == 1 && source.pieces[0].ref) {
            const Ref &r = m_refs[source.pieces[0].text.toLower()];
            QVariant v;
            if (r.kind == Ref::Variable)
                v = r.value;
            else if (r.kind == Ref::Field && row >= 0)
                v = m_src.value(row, r.field);
            if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = v.toByteArray();
                // Bytes that name a file are a path; anything else is the picture itself.
                QImage img;
                // loadFromData tries the bytes as the contents of an image file; bytes that do not
                // decode are read as UTF-8 text naming a file.
                if (!img.loadFromData(bytes))
                    return fileImage(QString::fromUtf8(bytes).trimmed());
                return img;
            }
            if (v.typeId() == QMetaType::QImage)
                return v.value<QImage>();
            // Other values, and a field without a row, become text read as a path; an empty path
            // gives a null image.
            return fileImage(reportValueText(v).trimmed());
        }
        return fileImage(text(source, row, 0).trimmed());
    }

    QImage fileImage(const QString &path)
    {
        if (path.isEmpty())
            return {};
        // One read per file and prepare(): the same picture on every page is stored once.
        auto it = m_images.find(path);
        // A file that cannot be read is cached as a null image as well, so later pages do not try
        // it again.
        if (it == m_images.end())
            it = m_images.insert(path, QImage(path));
        return *it;
    }

    // These refer to the caller's template, variables and source, so the Layout must not outlive
    // the prepare() call that built it.
    const ReportTemplate &m_t;
    const QHash<QString, QVariant> &m_vars;
    const ReportSource &m_src;
    PreparedReport m_out;
    QImage m_measure;
    QHash<QString, Ref> m_refs;
    QHash<QString, int> m_fontIndex;
    QHash<QString, QImage> m_images;
    QDateTime m_today;
    // This stays 1 until run() counts the pages.
    int m_pages = 1;
};

} // namespace

PreparedReport Report::prepare(const ReportSource &source) const
{
    // Each call builds a fresh Layout, so caches, [DATE] and [TIME] belong to that call and the
    // Report is left unchanged.
    return Layout(m_template, m_variables, source).run();
}

} // namespace vorn
