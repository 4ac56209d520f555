/*
 * Keeps the fixed list of serial-number series and looks a (prefix, table) pair up in it. A match
 * becomes a SerialSeries whose names are the list's own spelling, not the caller's text. format
 * joins the prefix, the day and a zero-padded sequence, with the width kept between 1 and 9.
 */
#include "SerialSeries.h"

#include <array>

namespace vorn {

namespace {

struct SeriesRow
{
    const char *prefix;
    const char *table;
    const char *keyColumn;
};

// The sample-taking table has two series: documents (no prefix, CKNO, shared by the lines
// of one document) and lines ('CK', CKID).
constexpr std::array<SeriesRow, 7> kSeries{{
    {"CP", "CP_Type", "CPID"},
    {"SY", "KH_ZDY", "ZdyNo"},
    {"", "CP_YDang", "CYID"},
    {"YP", "XD_File", "XFID"},
    {"RK", "CK_YP_CR", "CRID"},
    {"", "CP_YDang_KHGet", "CKNO"},
    {"CK", "CP_YDang_KHGet", "CKID"},
}};

} // namespace

std::optional<SerialSeries> SerialSeries::find(const QString &prefix, const QString &tableName)
{
    for (const SeriesRow &row : kSeries) {
        // The prefix must match exactly, so "cp" finds nothing, while the table "cp_type" still
        // matches "CP_Type".
        if (prefix == QLatin1String(row.prefix) &&
            tableName.compare(QLatin1String(row.table), Qt::CaseInsensitive) == 0) {
            return SerialSeries{QString::fromLatin1(row.prefix), QString::fromLatin1(row.table),
                                QString::fromLatin1(row.keyColumn)};
        }
    }
    return std::nullopt;
}

int SerialSeries::clampWidth(int width)
{
    // For example, width 0 becomes 1 and width 12 becomes 9.
    return qBound(1, width, 9);
}

QString SerialSeries::format(const QString &prefix, const QString &day, qint64 sequence, int width)
{
    // Padding only widens a number: sequence 12345 at width 4 stays 12345, giving CP25011512345
    // for prefix CP on day 250115.
    return prefix + day +
           QStringLiteral("%1").arg(sequence, clampWidth(width), 10, QLatin1Char('0'));
}

} // namespace vorn
