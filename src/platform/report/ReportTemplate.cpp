#include "ReportTemplate.h"

#include "ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageSize>
#include <QStringDecoder>

namespace vorn {

// Scans left to right, collecting literal characters until a single [ opens a reference. For
// example, "Total [qty:0.00] kg" gives the pieces "Total ", then qty with format 0.00, then " kg";
// surrounding spaces of literals are kept.
ReportText ReportText::parse(const QString &text, const QString &file, int line)
{
    ReportText out;
    QString literal;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            continue;
        }
        // A doubled [[ yields one literal [. A ] outside a reference is an ordinary character and
        // needs no escaping.
        if (i + 1 < n && text[i + 1] == u'[') { // "[[" is a bracket of its own
            literal += c;
            ++i;
            continue;
        }
        // The first ] after the [ closes the reference, so a name or format cannot contain ].
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0)
            throw ReportError(file, line, QStringLiteral("“[”没有配对的“]”（字面的“[”写作“[[”）"));
        // Only the first colon splits name from format, so [d:HH:mm] has format HH:mm. Both parts
        // are trimmed.
        QString inner = text.mid(i + 1, close - i - 1).trimmed();
        QString format;
        if (const qsizetype colon = inner.indexOf(u':'); colon >= 0) {
            format = inner.mid(colon + 1).trimmed();
            inner = inner.left(colon).trimmed();
        }
        // Both [ ] and [:0.00] fail here, because the name is empty after trimming.
        if (inner.isEmpty())
            throw ReportError(file, line, QStringLiteral("“[]”中没有字段或变量名"));
        // Pending literal text is flushed before the reference, so the pieces keep their source
        // order.
        if (!literal.isEmpty()) {
            out.pieces.append({literal, QString(), false});
            literal.clear();
        }
        out.pieces.append({inner, format, true});
        i = close;
    }
    // Empty input still yields one empty literal piece, so isLiteral() holds and pieces is never
    // empty.
    if (!literal.isEmpty() || out.pieces.isEmpty())
        out.pieces.append({literal, QString(), false});
    return out;
}

namespace {

// Parser holds the state carried from line to line. file and line go into every error, band points
// into t.bands for the section being read, and pageSeen enforces that [page] comes first.
struct Parser
{
    const QString &file;
    int line = 0;
    ReportTemplate &t;
    ReportBand *band = nullptr; // the section being read; nullptr in [page]
    bool pageSeen = false;

    // [[noreturn]] lets yesNo and paperSize end on a fail call without a return value.
    [[noreturn]] void fail(const QString &reason) const { throw ReportError(file, line, reason); }

    double number(const QString &value, const QString &what) const
    {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        // Allowed values run from 0 to 10000 after trimming; unparsable text fails with the
        // attribute name in the message.
        if (!ok || v < 0 || v > 10000)
            fail(QStringLiteral("%1 应为不小于 0 的数（毫米），而不是“%2”").arg(what, value));
        return v;
    }

    bool yesNo(const QString &value, const QString &what) const
    {
        const QString v = value.trimmed().toLower();
        // An empty value counts as yes. attributes() returns a bare flag such as bold with an
        // empty value, so the flag alone turns the option on.
        if (v.isEmpty() || v == u"yes" || v == u"true" || v == u"1" || v == u"是")
            return true;
        if (v == u"no" || v == u"false" || v == u"0" || v == u"否")
            return false;
        fail(QStringLiteral("%1 应为 yes 或 no，而不是“%2”").arg(what, value));
    }

    QSizeF paperSize(const QString &value) const
    {
        const QString v = value.trimmed();
        static const QHash<QString, QPageSize::PageSizeId> named = {
            {QStringLiteral("a3"), QPageSize::A3},
            {QStringLiteral("a4"), QPageSize::A4},
            {QStringLiteral("a5"), QPageSize::A5},
            {QStringLiteral("a6"), QPageSize::A6},
            {QStringLiteral("b5"), QPageSize::B5},
            {QStringLiteral("letter"), QPageSize::Letter},
            {QStringLiteral("legal"), QPageSize::Legal},
        };
        // Named sizes match without case and come from QPageSize in millimetres, portrait.
        if (auto it = named.find(v.toLower()); it != named.end())
            return QPageSize::size(*it, QPageSize::Millimeter);
        QString dims = v;
        // Otherwise "W x H" is read with ×, X or * as the separator and an optional trailing mm;
        // for example, "100*50mm" gives 100 by 50.
        dims.replace(u'×', u'x').replace(u'X', u'x').replace(u'*', u'x');
        if (dims.endsWith(QStringLiteral("mm")))
            dims.chop(2);
        const QStringList parts = dims.split(u'x');
        if (parts.size() == 2) {
            bool okW = false, okH = false;
            const double w = parts[0].trimmed().toDouble(&okW);
            const double h = parts[1].trimmed().toDouble(&okH);
            // Each side must lie between 10 and 2000 mm; anything else falls through to the error.
            if (okW && okH && w >= 10 && h >= 10 && w <= 2000 && h <= 2000)
                return {w, h};
        }
        fail(QStringLiteral("纸张应为 A4、A5、Letter 等，或“宽x高”（毫米，10 到 2000），而不是“%1”")
                 .arg(value));
    }

    void pageSetting(const QString &key, const QString &value)
    {
        if (key == u"size") {
            t.paper = paperSize(value);
        } else if (key == u"orientation") {
            const QString v = value.trimmed().toLower();
            const bool landscape = v == u"landscape" || v == u"横向";
            if (!landscape && v != u"portrait" && v != u"纵向")
                fail(QStringLiteral("orientation 应为 portrait 或 landscape，而不是“%1”")
                         .arg(value));
            // Width and height are swapped only when the current shape disagrees, so orientation
            // must follow size. A later size line sets the paper anew and drops the swap.
            const bool wide = t.paper.width() > t.paper.height();
            if (landscape != wide)
                t.paper.transpose();
        } else if (key == u"margins") {
            // simplified() collapses runs of spaces, so "5  10 5 10" splits into four numbers
            // (left, top, right, bottom); a single number sets all four margins.
            const QStringList parts = value.simplified().split(u' ');
            if (parts.size() != 4 && parts.size() != 1)
                fail(QStringLiteral("margins 应为四个数：左 上 右 下（毫米），或一个数"));
            QList<double> m;
            for (const QString &p : parts)
                m << number(p, QStringLiteral("margins"));
            t.margins = parts.size() == 1 ? QMarginsF(m[0], m[0], m[0], m[0])
                                          : QMarginsF(m[0], m[1], m[2], m[3]);
        } else if (key == u"font") {
            // The page font may be quoted here. Item fonts get their quotes removed by
            // attributes() instead.
            t.font.family = unquote(value.trimmed());
        } else if (key == u"fontsize") {
            // Font sizes must lie between 1 and 500 points, through fontSize.
            t.font.size = fontSize(value);
        } else if (key == u"title") {
            t.title = value.trimmed();
        } else {
            fail(QStringLiteral("[page] 中没有“%1”这一项（可用：size、orientation、margins、font、"
                                "fontsize、title）")
                     .arg(key));
        }
    }

    double fontSize(const QString &value) const
    {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok || v < 1 || v > 500)
            fail(QStringLiteral("字号应为 1 到 500 之间的数（磅），而不是“%1”").arg(value));
        return v;
    }

    void bandSetting(const QString &key, const QString &value)
    {
        // bandSetting is reached only when band is set, that is, inside one of the four band
        // sections.
        if (key == u"height")
            band->height = number(value, QStringLiteral("height"));
        else if (key == u"grow")
            band->grow = yesNo(value, QStringLiteral("grow"));
        else if (key == u"newpage")
            band->newPage = yesNo(value, QStringLiteral("newpage"));
        else
            fail(QStringLiteral("节中没有“%1”这一项（可用：height、grow、newpage）").arg(key));
    }

    // One pair of surrounding double quotes is removed; "" becomes an empty name.
    static QString unquote(const QString &v)
    {
        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
            return v.mid(1, v.size() - 2);
        return v;
    }

    // "name=value name="a b" flag text=the rest of the line"
    QList<std::pair<QString, QString>> attributes(const QString &rest) const
    {
        // Names are lower-cased and values keep their case. A quoted value runs to the next quote,
        // with no escape. text= takes everything after the = as it stands, spaces and quotes
        // included, and ends the scan, so it must come last.
        QList<std::pair<QString, QString>> out;
        qsizetype i = 0;
        const qsizetype n = rest.size();
        while (i < n) {
            while (i < n && rest[i].isSpace())
                ++i;
            if (i >= n)
                break;
            qsizetype j = i;
            while (j < n && !rest[j].isSpace() && rest[j] != u'=')
                ++j;
            const QString name = rest.mid(i, j - i).toLower();
            // A name not followed by = is a flag with an empty value; yesNo reads that as yes,
            // while number rejects it.
            if (j >= n || rest[j] != u'=') { // a flag
                out.append({name, QString()});
                i = j;
                continue;
            }
            ++j;                   // past '='
            if (name == u"text") { // the rest of the line, as it stands
                out.append({name, rest.mid(j)});
                break;
            }
            QString value;
            if (j < n && rest[j] == u'"') {
                const qsizetype close = rest.indexOf(u'"', j + 1);
                if (close < 0)
                    fail(QStringLiteral("“%1=”的引号没有结束").arg(name));
                value = rest.mid(j + 1, close - j - 1);
                j = close + 1;
            } else {
                const qsizetype start = j;
                while (j < n && !rest[j].isSpace())
                    ++j;
                value = rest.mid(start, j - start);
            }
            out.append({name, value});
            i = j;
        }
        return out;
    }

    // Items start from the page font as it stands when the line is read, so a later font= does not
    // reach them. Attributes apply in line order, and a repeated attribute keeps its last value.
    void item(ReportItem::Kind kind, const QString &rest)
    {
        if (!band)
            fail(QStringLiteral("项目只能写在 [header]、[data]、[summary] 或 [footer] 节中"));
        ReportItem it;
        it.kind = kind;
        it.line = line;
        it.font = t.font;
        bool hasX = false, hasY = false, hasW = false, hasH = false, hasText = false;
        double x = 0, y = 0, w = 0, h = 0;
        const bool isText = kind == ReportItem::Kind::Text;
        const bool isPicture = kind == ReportItem::Kind::Picture;
        for (const auto &[name, value] : attributes(rest)) {
            if (name == u"x") {
                x = number(value, name), hasX = true;
            } else if (name == u"y") {
                y = number(value, name), hasY = true;
            } else if (name == u"w") {
                w = number(value, name), hasW = true;
            } else if (name == u"h") {
                h = number(value, name), hasH = true;
            } else if (name == u"pen") {
                it.penWidth = number(value, name);
            } else if (isText && name == u"text") {
                it.text = ReportText::parse(value, file, line), hasText = true;
            } else if (isPicture && name == u"source") {
                // A picture's source is trimmed before parsing, while text= keeps its leading and
                // trailing spaces.
                it.text = ReportText::parse(value.trimmed(), file, line), hasText = true;
            } else if (isPicture && name == u"stretch") {
                it.stretch = yesNo(value, name);
            } else if (isText && name == u"font") {
                it.font.family = value;
            } else if (isText && name == u"size") {
                it.font.size = fontSize(value);
            } else if (isText && name == u"bold") {
                it.font.bold = yesNo(value, name);
            } else if (isText && name == u"italic") {
                it.font.italic = yesNo(value, name);
            } else if (isText && name == u"underline") {
                it.font.underline = yesNo(value, name);
            } else if (isText && name == u"wrap") {
                it.wrap = yesNo(value, name);
            } else if (isText && name == u"border") {
                it.border = yesNo(value, name);
            } else if (isText && name == u"align") {
                const QString v = value.toLower();
                if (v == u"left")
                    it.align = ReportItem::HAlign::Left;
                else if (v == u"center")
                    it.align = ReportItem::HAlign::Center;
                else if (v == u"right")
                    it.align = ReportItem::HAlign::Right;
                else
                    fail(QStringLiteral("align 应为 left、center 或 right，而不是“%1”").arg(value));
            } else if (isText && name == u"valign") {
                const QString v = value.toLower();
                if (v == u"top")
                    it.valign = ReportItem::VAlign::Top;
                else if (v == u"middle")
                    it.valign = ReportItem::VAlign::Middle;
                else if (v == u"bottom")
                    it.valign = ReportItem::VAlign::Bottom;
                else
                    fail(
                        QStringLiteral("valign 应为 top、middle 或 bottom，而不是“%1”").arg(value));
            } else {
                fail(QStringLiteral("这一项没有“%1”这个属性").arg(name));
            }
        }
        // All of x, y, w and h are required even for lines, since the line runs from the
        // rectangle's top left to its bottom right.
        if (!hasX || !hasY || !hasW || !hasH)
            fail(QStringLiteral("项目需要 x、y、w、h 四个属性（毫米）"));
        if (isText && !hasText)
            fail(QStringLiteral("text 项目需要 text= 属性（写在最后）"));
        if (isPicture && !hasText)
            fail(QStringLiteral("picture 项目需要 source= 属性"));
        // Lines may have w or h of 0; for example, x=10 y=5 w=100 h=0 is a horizontal rule. The
        // other kinds need both above 0.
        if ((isText || isPicture || kind == ReportItem::Kind::Frame) && (w <= 0 || h <= 0))
            fail(QStringLiteral("项目的宽 w 和高 h 应大于 0"));
        it.rect = QRectF(x, y, w, h);
        band->items.append(std::move(it));
    }

    // Blank lines and lines beginning with # or ; are skipped. A section line switches band.
    // [page] may appear again and returns to page settings, while each band section is accepted
    // once, tracked through present.
    void readLine(const QString &raw)
    {
        const QString s = raw.trimmed();
        if (s.isEmpty() || s.startsWith(u'#') || s.startsWith(u';'))
            return;
        if (s.startsWith(u'[')) {
            if (!s.endsWith(u']'))
                fail(QStringLiteral("节名应写作 [名称]"));
            const QString name = s.mid(1, s.size() - 2).trimmed().toLower();
            static const QHash<QString, ReportBand::Kind> kinds = {
                {QStringLiteral("header"), ReportBand::Header},
                {QStringLiteral("data"), ReportBand::Data},
                {QStringLiteral("summary"), ReportBand::Summary},
                {QStringLiteral("footer"), ReportBand::Footer},
            };
            if (name == u"page") {
                band = nullptr;
                pageSeen = true;
                return;
            }
            const auto it = kinds.find(name);
            if (it == kinds.end())
                fail(QStringLiteral("没有 [%1] 这一节（可用：page、header、data、summary、footer）")
                         .arg(name));
            // A band section before any [page] fails, just as a setting or item line does below.
            if (!pageSeen)
                fail(QStringLiteral("模板应从 [page] 节开始"));
            // t.bands is a fixed std::array, so this pointer stays valid while items are appended.
            band = &t.bands[size_t(*it)];
            if (band->present)
                fail(QStringLiteral("[%1] 节出现了两次").arg(name));
            band->present = true;
            return;
        }
        if (!pageSeen)
            fail(QStringLiteral("模板应从 [page] 节开始"));
        qsizetype end = 0;
        // The leading word is read from ASCII letters only. It starts an item only when whitespace
        // follows it directly, so text=... or texts go on to the key = value branch.
        while (end < s.size() && s[end].isLetter() && s[end].unicode() < 128)
            ++end;
        const QString word = s.left(end).toLower();
        const QString rest = s.mid(end);
        const bool itemLine = !rest.isEmpty() && rest[0].isSpace();
        if (itemLine && word == u"text")
            return item(ReportItem::Kind::Text, rest);
        if (itemLine && word == u"picture")
            return item(ReportItem::Kind::Picture, rest);
        if (itemLine && word == u"line")
            return item(ReportItem::Kind::Line, rest);
        if (itemLine && word == u"frame")
            return item(ReportItem::Kind::Frame, rest);
        // Any other line must be key = value. The key is trimmed and lower-cased, and the value is
        // passed raw, so each setting trims it as it needs.
        const qsizetype eq = s.indexOf(u'=');
        if (eq < 0)
            fail(QStringLiteral("看不懂这一行：应为“名称 = 值”或 text、picture、line、frame 项目"));
        const QString key = s.left(eq).trimmed().toLower();
        const QString value = s.mid(eq + 1);
        // Settings go to the current band, or to the page when band is null after [page].
        if (band)
            bandSetting(key, value);
        else
            pageSetting(key, value);
    }
};

} // namespace

// Lines split on \n only; load has already turned \r\n into \n. The default font family is set
// before any line is read, so items copy it unless a [page] font= comes earlier.
ReportTemplate ReportTemplate::parse(const QString &text, const QString &file)
{
    ReportTemplate t;
    t.file = file;
    t.font.family = QStringLiteral("WenQuanYi Micro Hei");
    Parser p{file, 0, t};
    const QStringList lines = text.split(u'\n');
    for (const QString &l : lines) {
        ++p.line;
        p.readLine(l);
    }
    p.line = 0;
    if (!p.pageSeen)
        p.fail(QStringLiteral("不是报表模板：没有 [page] 节"));
    // Margins must leave a positive printable width and height; on A4, left 100 with right 110
    // fails because 210 >= 210.
    if (t.margins.left() + t.margins.right() >= t.paper.width() ||
        t.margins.top() + t.margins.bottom() >= t.paper.height())
        p.fail(QStringLiteral("页边距比纸张还大"));
    const double room = t.paper.height() - t.margins.top() - t.margins.bottom();
    const auto &header = t.band(ReportBand::Header);
    const auto &footer = t.band(ReportBand::Footer);
    const auto &data = t.band(ReportBand::Data);
    // The summary height is not counted, and the data height only when [data] is present. The 1e-6
    // allows an exact fit: A4 with 10 mm margins leaves 277, so header 20, data 237 and footer 20
    // pass.
    if (header.height + footer.height + (data.present ? data.height : 0) > room + 1e-6)
        p.fail(QStringLiteral("页眉、数据行和页脚的高度之和超过了纸张可用的高度（%1 毫米）")
                   .arg(room));
    // Without title=, the file name minus its last suffix is used; sales.week.tpl gives
    // sales.week.
    if (t.title.isEmpty())
        t.title = QFileInfo(file).completeBaseName();
    return t;
}

ReportTemplate ReportTemplate::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(path, 0, QStringLiteral("无法读取文件：") + f.errorString());
    const QByteArray bytes = f.readAll();
    // A NUL byte marks binary content and is refused before any decoding.
    if (bytes.contains('\0'))
        throw ReportError(path, 0, QStringLiteral("不是文本格式的报表模板"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Invalid UTF-8 fails the load rather than being decoded with replacement characters.
    if (utf8.hasError())
        throw ReportError(path, 0, QStringLiteral("模板应以 UTF-8 编码保存"));
    // A leading byte-order mark is dropped, so the first line can still be [page].
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return parse(text, path);
}

} // namespace vorn
