/*
 * Formats numbers with pictures made of '#', '0', ',' and '.'. formatFloat splits the picture into
 * sections at ';' outside quotes, parsePicture turns a section into literal prefix and suffix plus
 * digit counts, and formatWith renders the absolute value. The sign is added by formatFloat, or
 * left to the text of the negative section, and the zero section is chosen when the value rounds
 * to zero under the positive picture. An empty picture falls back to plainNumber.
 */
#include "DisplayFormat.h"

#include <QStringList>
#include <cmath>

namespace vorn {

namespace {

bool isPictureChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') ||
           c == QLatin1Char('.');
}

// Literal text of a format may be quoted; the quotes themselves are not shown.
QString unquote(const QString &text)
{
    // An unclosed quote takes the rest of the text literally: "'A;B" gives "A;B".
    QString out;
    out.reserve(text.size());
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

// Quotes stay in the sections for unquote to remove later, and ';' inside quotes does not split.
// At least one section always results, so formatFloat can read sections[0].
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// minInt counts the '0's before the point; maxDec counts all decimal placeholders and minDec runs
// up to the last decimal '0'.
struct Picture
{
    QString prefix, suffix;
    bool valid = false;
    bool thousands = false;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
};

// The number's picture is the last run of picture characters that holds a placeholder; what
// stands before and after it is literal text. Searching from the end keeps a caption such as
// "2020年数量小计=" from being read as part of the picture.
Picture parsePicture(const QString &section)
{
    // A run of only ',' or '.' holds no placeholder, so the search moves further left past it.
    Picture p;
    int end = section.size();
    while (end > 0) {
        while (end > 0 && !isPictureChar(section[end - 1]))
            --end;
        int start = end;
        while (start > 0 && isPictureChar(section[start - 1]))
            --start;
        const QStringView run = QStringView(section).mid(start, end - start);
        if (run.contains(QLatin1Char('0')) || run.contains(QLatin1Char('#'))) {
            p.valid = true;
            p.prefix = unquote(section.left(start));
            p.suffix = unquote(section.mid(end));
            const qsizetype dot = run.indexOf(QLatin1Char('.'));
            const QStringView intPart = dot < 0 ? run : run.left(dot);
            const QStringView decPart = dot < 0 ? QStringView() : run.mid(dot + 1);
            p.thousands = intPart.contains(QLatin1Char(','));
            p.minInt = int(intPart.count(QLatin1Char('0')));
            // For "0.0##", maxDec is 3 and minDec 1; for "0.#0", both are 2.
            for (QChar c : decPart) {
                if (c == QLatin1Char('0')) {
                    ++p.maxDec;
                    p.minDec = p.maxDec;
                } else if (c == QLatin1Char('#')) {
                    ++p.maxDec;
                }
            }
            return p;
        }
        end = start;
    }
    // With no placeholder at all, the whole section is literal text and valid stays false.
    p.prefix = unquote(section);
    return p;
}

// A comma goes before each digit that leaves a multiple of three: "1234567" gives "1,234,567".
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

QString formatWith(const Picture &p, double absValue)
{
    if (!p.valid)
        return p.prefix; // a section without placeholders is text only

    // Rounding comes from QString::number at maxDec places. With "#,0.0#" and 1234.5: "1234.50",
    // decimals chopped to "5", integer "1,234", giving "1,234.5".
    QString fixed = QString::number(absValue, 'f', p.maxDec);
    QString intDigits = fixed;
    QString decDigits;
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intDigits = fixed.left(dot);
        decDigits = fixed.mid(dot + 1);
    }
    while (decDigits.size() > p.minDec && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);
    // A lone "0" is dropped so a picture with no integer '0' shows ".5" for 0.5 under "#.##";
    // minInt restores it for "0.##", giving "0.5".
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    while (intDigits.size() < p.minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (p.thousands)
        intDigits = groupThousands(intDigits);
    QString number = intDigits;
    if (!decDigits.isEmpty())
        number += QLatin1Char('.') + decDigits;
    // A value with no digits left, such as 0 under "#.##", still shows "0".
    if (number.isEmpty())
        number = QStringLiteral("0");
    return p.prefix + number + p.suffix;
}

// True when the value shows as zero under the picture (so it takes no minus sign).
bool roundsToZero(const Picture &p, double absValue)
{
    // Without a placeholder, 15 decimals are tested. Under "0.0", -0.04 gives round(0.4) = 0, so
    // it shows "0.0" with no minus.
    const int decimals = p.valid ? p.maxDec : 15;
    return std::round(absValue * std::pow(10.0, decimals)) == 0.0;
}

} // namespace

// NaN and infinity go straight to QString::number.
QString plainNumber(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    // Integral values below 1e15 go through qint64 so they never show an exponent: 1e14 gives
    // "100000000000000".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString formatFloat(const QString &picture, double value)
{
    if (picture.isEmpty())
        return plainNumber(value);
    const QStringList sections = splitSections(picture);
    const double absValue = std::fabs(value);
    const Picture positive = parsePicture(sections[0]);
    // The zero section is checked before the negative one: under "0.0;(0.0);-", -0.01 gives "-".
    if (sections.size() >= 3 && !sections[2].isEmpty() && roundsToZero(positive, absValue))
        return formatWith(parsePicture(sections[2]), 0.0);
    // The negative section gets the absolute value and no minus, so "(0.0)" shows -1.5 as "(1.5)".
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatWith(parsePicture(sections[1]), absValue);
    const QString text = formatWith(positive, absValue);
    // An empty or missing negative section falls through here to the positive picture with a
    // minus.
    if (value < 0 && !roundsToZero(positive, absValue))
        return QLatin1Char('-') + text;
    return text;
}

} // namespace vorn
