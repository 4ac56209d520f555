#include "ElidedLine.h"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace vorn {

namespace {

// Characters whose elision needs more than a cut between graphemes: Qt keeps bidi and
// zero-width controls past the cut and joins the ellipsis to a joining script.
bool plainCharacter(char16_t c)
{
    if (c < 0x20 || c == 0x7F || c == 0xAD || (c >= 0x0300 && c <= 0x036F))
        return false; // controls, the soft hyphen, combining marks
    if (c < 0x0590)
        return true;
    if (c >= 0x2E80 && c <= 0xD7FF)
        return true; // CJK and Hangul
    if (c >= 0xF900 && c <= 0xFAFF)
        return true; // CJK compatibility ideographs
    if (c >= 0xFF00 && c <= 0xFFEF)
        return true; // full-width forms
    if (c >= 0x2010 && c <= 0x2027)
        return true; // dashes, quotes, the ellipsis
    if (c >= 0x2030 && c <= 0x205E)
        return true;
    if (c >= 0x2070 && c <= 0x2BFF)
        return true; // super- and subscripts, currency, letter-like, arrows, maths, shapes
    return false;
}

struct Ellipsis
{
    QString text;
    qreal width = 0;
    // First letters of the common Latin pairs the font joins into one glyph ("fi", "Th"...).
    QString ligatureStarts;
};

qsizetype glyphCount(const QTextLayout &layout)
{
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    return glyphs;
}

// The ellipsis as Qt elides: the "…" of the font's own first face, else three full stops of
// that face; a face with neither leaves the choice to QFontMetrics (no ellipsis here).
Ellipsis ellipsisFor(const QFont &font)
{
    static QHash<QString, Ellipsis> known;
    const QString key = font.key();
    const auto found = known.constFind(key);
    if (found != known.cend())
        return *found;
    Ellipsis e;
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        for (const auto &[text, times] :
             {std::pair{QStringLiteral("\u2026"), 1}, std::pair{QStringLiteral("."), 3}}) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(text);
            if (glyphs.size() == 1 && glyphs[0] != 0) {
                e.text = times == 1 ? text : QStringLiteral("...");
                e.width = raw.advancesForGlyphIndexes(glyphs).value(0).x() * times;
                break;
            }
        }
    }
    for (const QString &pair :
         {QStringLiteral("fi"), QStringLiteral("fl"), QStringLiteral("ff"), QStringLiteral("ft"),
          QStringLiteral("fj"), QStringLiteral("Th"), QStringLiteral("st"), QStringLiteral("ct")}) {
        QTextLayout probe(pair, font);
        probe.setCacheEnabled(true);
        probe.beginLayout();
        probe.createLine();
        probe.endLayout();
        if (glyphCount(probe) != pair.size() && !e.ligatureStarts.contains(pair[0]))
            e.ligatureStarts += pair[0];
    }
    if (known.size() > 64)
        known.clear();
    known.insert(key, e);
    return e;
}

} // namespace

bool drawsUnshaped(QStringView text)
{
    for (const QChar c : text)
        if (!plainCharacter(c.unicode()))
            return false;
    return true;
}

bool elideLaidOutLine(const QTextLayout &layout, int width, QString &elided)
{
    const QString text = layout.text();
    // Without wrapping a line gives the position of any character, even past its width.
    if (layout.lineCount() != 1 || text.size() <= 1 ||
        layout.textOption().wrapMode() != QTextOption::NoWrap ||
        layout.textOption().textDirection() == Qt::RightToLeft)
        return false;
    if (!drawsUnshaped(text))
        return false;
    const Ellipsis ellipsis = ellipsisFor(layout.font());
    if (ellipsis.text.isEmpty())
        return false;
    const qreal available = width - ellipsis.width;
    if (available < 0) {
        elided.clear();
        return true;
    }
    // Each character must have a glyph of its own, so that the advance up to a character is
    // what Qt's elision adds up for the characters before it. Combining marks are left out
    // above. Glyphs are counted (which costs as much as the elision saves) only where a letter
    // the font starts a ligature with is followed by another letter; a rarer ligature could
    // move the cut by one character, nothing worse.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isLetter() && text[i + 1].isLetter() &&
            ellipsis.ligatureStarts.contains(text[i])) {
            if (glyphCount(layout) != text.size())
                return false;
            break;
        }
    }
    // Graphemes are added while the text so far stays narrower than the room left beside the
    // ellipsis; the one that reaches it is cut with everything after it.
    const QTextLine line = layout.lineAt(0);
    const qreal origin = line.cursorToX(0);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    qsizetype next = 0;
    do {
        pos = next;
        next = graphemes.toNextBoundary();
        if (next < 0)
            next = text.size();
    } while (next < text.size() && line.cursorToX(int(next)) - origin < available);
    elided = text.left(pos) + ellipsis.text;
    return true;
}

} // namespace vorn
