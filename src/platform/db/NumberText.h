#pragma once

#include <QString>
#include <QVariant>

namespace vorn {

// What a column of a table can hold, as its declaration says.
struct ColumnCapacity
{
    enum class Kind { Unknown, Text, Integer, Decimal, Real };
    Kind kind = Kind::Unknown;
    int length = 0;       // Text: characters at most; 0 for no limit
    int precision = 0;    // Decimal: digits in all
    int scale = 0;        // Decimal: digits after the point
    int integerBits = 32; // Integer: 32 (INTEGER on every engine) or 64

    static ColumnCapacity text(int length) { return {Kind::Text, length, 0, 0, 32}; }
    static ColumnCapacity integer(int bits = 32) { return {Kind::Integer, 0, 0, 0, bits}; }
    static ColumnCapacity decimal(int precision, int scale)
    {
        return {Kind::Decimal, 0, precision, scale, 32};
    }
    static ColumnCapacity real() { return {Kind::Real, 0, 0, 0, 32}; }
};

// A number typed by a user, read for a column.
struct ParsedNumber
{
    enum class Status { Ok, Empty, NotANumber, NotWhole, OutOfRange };
    Status status = Status::Empty;
    // Ok: an int (Integer, 32 bits), a qlonglong (Integer, 64 bits) or a double (Decimal and
    // Real; a Decimal already rounded to its scale, so every engine stores the same value).
    QVariant value;
    bool ok() const { return status == Status::Ok; }
};

// The one reading of typed numbers: plain decimal notation with an optional sign and point
// (full-width digits, point and minus as an input method types them are read too), blanks
// around it ignored. NaN, infinities, exponents and words are not numbers; a decimal column
// rounds half away from zero to its scale and refuses more whole digits than it holds; an
// integer column refuses fractions and values outside its range. Minus zero is zero.
ParsedNumber parseNumber(const QString &text, const ColumnCapacity &column);

// The user's message for a number that was refused, naming the column by its caption
// ("标志必须是整数！"); empty for Ok and Empty.
QString numberRefusalText(const ParsedNumber &parsed, const QString &caption,
                          const ColumnCapacity &column);

// The text with the full-width digits, point, plus and minus of an input method replaced by
// their ASCII forms ("１５０" -> "150"); everything else as it stands.
QString asciiNumberForms(const QString &text);

// A worked-out number checked against the column it is stored in, as parseNumber checks a
// typed one: a decimal column rounds it to its scale (so that every engine stores the same
// value) and refuses more whole digits than it holds, an integer column refuses a fraction or
// a value outside its range; NaN and infinities are OutOfRange.
ParsedNumber numberForColumn(double value, const ColumnCapacity &column);

// A value typed into a cell, read as its column holds it: a text no longer than the column's
// length (as typed), a number by parseNumber (blank is null). `refusal` is the user's message,
// naming the cell by its caption, when the column cannot hold it; nothing is read then.
struct ColumnValue
{
    QVariant value;
    QString refusal;
};
ColumnValue readColumnValue(const QString &text, const ColumnCapacity &column,
                            const QString &caption);

} // namespace vorn
