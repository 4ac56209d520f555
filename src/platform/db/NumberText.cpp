/*
 * Reads numbers typed into cells and checks them against a column's declared capacity. Text is
 * first mapped to ASCII forms, then split by splitDecimal into sign, whole digits and fraction
 * digits. parseNumber rounds and range-checks those digits according to the column kind.
 * numberRefusalText turns a refused status into the user's message, and readColumnValue puts both
 * together for one cell. numberForColumn sends worked-out doubles for integer and decimal columns
 * through the same digit path, so they are rounded and refused as typed ones are.
 */
#include "NumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace vorn {

QString asciiNumberForms(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // U+FF10 to U+FF19 are the full-width digits in order, so the offset from U+FF10 is the
        // digit: U+FF15 becomes '5'.
        if (u >= 0xFF10 && u <= 0xFF19)
            c = QChar(u'0' + (u - 0xFF10));
        else if (u == 0xFF0E || u == 0x3002)
            c = QLatin1Char('.');
        else if (u == 0xFF0D || u == 0x2212)
            c = QLatin1Char('-');
        else if (u == 0xFF0B)
            c = QLatin1Char('+');
    }
    return out;
}

namespace {

// The digits of a number with its point removed, whole and fraction apart.
struct Decimal
{
    bool negative = false;
    QString whole;    // no leading zeros; empty for zero
    QString fraction; // as typed
};

bool splitDecimal(const QString &text, Decimal &d)
{
    // Sign, digits before the point, then an optional point and digits after it; both digit groups
    // may be empty, so '5.', '.5' and a lone '-' all match here. Exponents, inner blanks and
    // letters do not match.
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    if (m.captured(2).isEmpty() && m.captured(3).isEmpty())
        return false; // a sign or a point alone
    d.negative = m.captured(1) == QLatin1String("-");
    d.whole = m.captured(2);
    // Leading zeros go so that whole.size() counts only the significant whole digits the decimal
    // check compares: '007.5' keeps '7', and '0.5' leaves whole empty.
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
    d.fraction = m.captured(3);
    return true;
}

// Rounds to `scale` digits after the point, half away from zero, on the digits themselves.
void roundTo(Decimal &d, int scale)
{
    // A fraction with no more digits than the scale needs no rounding; it is kept as typed and not
    // padded.
    if (d.fraction.size() <= scale)
        return;
    // Only the first dropped digit decides. At scale 2, '1.2349' looks at '4' and stays 1.23,
    // while '1.235' looks at '5' and becomes 1.24. The sign plays no part, so negatives round
    // their magnitude up too, away from zero.
    const bool up = d.fraction[scale] >= QLatin1Char('5');
    // Whole and kept fraction digits are joined so that a carry can run from the fraction into the
    // whole part in one pass.
    QString digits = d.whole + d.fraction.left(scale);
    if (up) {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        // Every digit was 9 and the carry ran off the front. '9.96' at scale 1 joins to '99',
        // carries to '00', becomes '100', and splits back into whole '10' and fraction '0'.
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    // The last scale digits become the fraction again; at scale 0 the fraction is empty.
    d.whole = digits.left(digits.size() - scale);
    d.fraction = digits.right(scale);
    while (d.whole.startsWith(QLatin1Char('0')))
        d.whole.remove(0, 1);
}

// A value is zero when no whole digit survived and every fraction digit is '0', so '-0.00' counts
// as zero.
bool isZero(const Decimal &d)
{
    if (!d.whole.isEmpty())
        return false;
    for (QChar c : d.fraction)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

double toDouble(const Decimal &d)
{
    // Without this check, '-0' would be read as a double minus zero.
    if (isZero(d))
        return 0.0; // never minus zero
    const QString text = (d.negative ? QStringLiteral("-") : QString()) +
                         (d.whole.isEmpty() ? QStringLiteral("0") : d.whole) +
                         (d.fraction.isEmpty() ? QString() : QLatin1Char('.') + d.fraction);
    return text.toDouble();
}

} // namespace

ParsedNumber parseNumber(const QString &text, const ColumnCapacity &column)
{
    ParsedNumber out;
    // Full-width forms are mapped before anything else, so a full-width point or minus reads like
    // its ASCII form; text that is blank after trimming stays Empty rather than NotANumber.
    const QString t = asciiNumberForms(text).trimmed();
    if (t.isEmpty())
        return out; // Empty
    Decimal d;
    if (!splitDecimal(t, d)) {
        out.status = ParsedNumber::Status::NotANumber;
        return out;
    }
    switch (column.kind) {
    case ColumnCapacity::Kind::Integer: {
        // Any nonzero fraction digit refuses the value; '12.00' is read as 12.
        for (QChar c : d.fraction) {
            if (c != QLatin1Char('0')) {
                out.status = ParsedNumber::Status::NotWhole;
                return out;
            }
        }
        // Every integerBits value below 64 takes the 32-bit range; this bound is the positive
        // maximum.
        const qint64 max = column.integerBits >= 64 ? std::numeric_limits<qint64>::max()
                                                    : std::numeric_limits<qint32>::max();
        const QString digits = d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
        bool ok = false;
        // More than 20 digits cannot fit in a quint64 and counts as out of range without parsing;
        // toULongLong leaves ok false for larger 20-digit values.
        const quint64 magnitude = digits.size() > 20 ? 0 : digits.toULongLong(&ok);
        // The negative range reaches one further than the positive one.
        if (!ok || magnitude > quint64(max) + (d.negative ? 1u : 0u)) {
            out.status = ParsedNumber::Status::OutOfRange;
            return out;
        }
        // 0 - magnitude wraps in unsigned arithmetic, so a magnitude one above the qint64 maximum
        // comes back as the minimum without negating a signed value.
        const qint64 v = d.negative ? qint64(0 - magnitude) : qint64(magnitude);
        out.status = ParsedNumber::Status::Ok;
        // For a 32-bit column the range check above keeps v within int.
        out.value = column.integerBits >= 64 ? QVariant(qlonglong(v)) : QVariant(int(v));
        return out;
    }
    case ColumnCapacity::Kind::Decimal: {
        // Rounding comes first, so a carry that adds a whole digit is counted. decimal(4,2) takes
        // '99.994' as 99.99 but refuses '99.995', which rounds to 100.00 with three whole digits
        // against two allowed.
        roundTo(d, column.scale);
        if (d.whole.size() > column.precision - column.scale) {
            out.status = ParsedNumber::Status::OutOfRange;
            return out;
        }
        out.status = ParsedNumber::Status::Ok;
        out.value = toDouble(d);
        return out;
    }
    case ColumnCapacity::Kind::Real:
    case ColumnCapacity::Kind::Unknown:
    case ColumnCapacity::Kind::Text: {
        // Real, Unknown and Text columns keep only the double; a value whose double is not finite
        // is refused.
        const double v = toDouble(d);
        if (!std::isfinite(v)) {
            out.status = ParsedNumber::Status::OutOfRange;
            return out;
        }
        out.status = ParsedNumber::Status::Ok;
        out.value = v;
        return out;
    }
    }
    // Reached only for a kind outside the enum; the status then stays Empty.
    return out;
}

QString numberRefusalText(const ParsedNumber &parsed, const QString &caption,
                          const ColumnCapacity &column)
{
    // Integer columns name their range in the message; every other kind says only that a number is
    // needed.
    const bool integer = column.kind == ColumnCapacity::Kind::Integer;
    switch (parsed.status) {
    case ParsedNumber::Status::Ok:
    case ParsedNumber::Status::Empty:
        return QString();
    case ParsedNumber::Status::NotANumber:
    case ParsedNumber::Status::NotWhole:
        return caption +
               (integer ? QStringLiteral("必须是整数！") : QStringLiteral("必须是数字！"));
    case ParsedNumber::Status::OutOfRange:
        // The 32-bit bounds are widened to qint64 so that both arms of each conditional give arg()
        // one type.
        if (integer)
            return caption +
                   QStringLiteral("超出范围（%1～%2）！")
                       .arg(column.integerBits >= 64 ? std::numeric_limits<qint64>::min()
                                                     : qint64(std::numeric_limits<qint32>::min()))
                       .arg(column.integerBits >= 64 ? std::numeric_limits<qint64>::max()
                                                     : qint64(std::numeric_limits<qint32>::max()));
        // A decimal column names how many whole digits it holds, precision minus scale.
        if (column.kind == ColumnCapacity::Kind::Decimal)
            return caption + QStringLiteral("超出范围（整数部分最多%1位）！")
                                 .arg(column.precision - column.scale);
        return caption + QStringLiteral("超出范围！");
    }
    return QString();
}

ParsedNumber numberForColumn(double value, const ColumnCapacity &column)
{
    ParsedNumber out;
    // A non-finite value is refused for every kind, Real included, before any digits are written.
    if (!std::isfinite(value)) {
        out.status = ParsedNumber::Status::OutOfRange;
        return out;
    }
    switch (column.kind) {
    case ColumnCapacity::Kind::Integer:
    case ColumnCapacity::Kind::Decimal:
        // The shortest digits that give the value back, as a server reads a bound number, then
        // rounded and checked on those digits as a typed number is.
        return parseNumber(QString::number(value, 'f', QLocale::FloatingPointShortest), column);
    case ColumnCapacity::Kind::Real:
    case ColumnCapacity::Kind::Unknown:
    case ColumnCapacity::Kind::Text:
        break;
    }
    out.status = ParsedNumber::Status::Ok;
    // value == 0.0 also holds for minus zero, so it is stored as plain 0.0.
    out.value = value == 0.0 ? 0.0 : value;
    return out;
}

ColumnValue readColumnValue(const QString &text, const ColumnCapacity &column,
                            const QString &caption)
{
    // The numeric kinds go through parseNumber; Text and Unknown keep the text as typed,
    // surrounding blanks included, once it fits.
    switch (column.kind) {
    case ColumnCapacity::Kind::Integer:
    case ColumnCapacity::Kind::Decimal:
    case ColumnCapacity::Kind::Real: {
        const ParsedNumber parsed = parseNumber(text, column);
        // A blank numeric cell is a null value with no refusal.
        if (parsed.status == ParsedNumber::Status::Empty)
            return {};
        if (!parsed.ok())
            return {QVariant(), numberRefusalText(parsed, caption, column)};
        return {parsed.value, QString()};
    }
    case ColumnCapacity::Kind::Text:
        // The length is counted on the untrimmed text in UTF-16 units, so blanks around it count;
        // a length of 0 or less sets no limit.
        if (column.length > 0 && text.size() > column.length)
            return {QVariant(), caption + QStringLiteral("最多%1个字符！").arg(column.length)};
        break;
    case ColumnCapacity::Kind::Unknown:
        break;
    }
    // Text that is blank after trimming is stored as null; any other text is stored untrimmed.
    return {text.trimmed().isEmpty() ? QVariant() : QVariant(text), QString()};
}

} // namespace vorn
