#pragma once

#include <QString>
#include <optional>

namespace vorn {

// One series of serial numbers: a key prefix and a table, and the column whose values the
// series must never repeat. The list is fixed in the code: the table and column names that
// reach SQL come from here, never from the caller's text.
//
// A number is prefix + yyMMdd (the server's date) + that day's sequence, zero-padded to the
// width the caller asks for (3 or 4); a sequence that outgrows the width simply gets longer.
// Example: 'CP','CP_Type',4 on 15 January 2025 gives CP2501150001, CP2501150002, ...
class SerialSeries
{
public:
    QString prefix;    // as the counter keeps it
    QString table;     // canonical table name
    QString keyColumn; // values the series must not repeat

    // The series of (prefix, table); the table is matched without regard to case, the
    // prefix exactly. Nothing for a pair that is not a series of the module.
    static std::optional<SerialSeries> find(const QString &prefix, const QString &tableName);

    // prefix + day + sequence padded with zeros to `width` (at least 1, at most 9).
    static QString format(const QString &prefix, const QString &day, qint64 sequence, int width);
    static int clampWidth(int width);
};

} // namespace vorn
