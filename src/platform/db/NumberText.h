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

} // namespace vorn
