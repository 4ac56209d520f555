#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QStringView>
#include <limits>
#include <optional>

namespace vorn {

// A date, with a time of day or without, as both engines write it: "2026-01-31",
// "2026-01-31 08:05:00", "2026-01-31T08:05:00.25", and PostgreSQL's instants with their zone
// ("2026-01-31 08:05:00.25+08", "…-03:30"). Anything else (an offset where none is asked
// for, a week date, more than milliseconds, 24:00) gives nothing and is left to the parser
// that read it before.
struct DateTimeText
{
    QDate date;
    int msecsOfDay = 0;
    std::optional<int> offsetSeconds; // east of UTC, when the text names its zone

    // The instant of a text that names its zone.
    qint64 utcMSecsSinceEpoch() const;
};
enum class ZoneInText { Refused, Required };
std::optional<DateTimeText> readDateTimeText(QByteArrayView text,
                                             ZoneInText zone = ZoneInText::Refused);
std::optional<DateTimeText> readDateTimeText(QStringView text);

// Local date-times to milliseconds since the epoch for one fetch. The C library checks the
// zone file again for every conversion when TZ is unset, which made the dates the slowest
// column of a long list; here each hour of local time is converted once. An hour next to a
// change of the zone's offset is converted value by value, so every result is the one
// QDateTime gives.
class LocalTimes
{
public:
    qint64 toMSecsSinceEpoch(QDate date, int msecsOfDay);

private:
    static constexpr qint64 kIrregular = std::numeric_limits<qint64>::min();
    qint64 hourStart(qint64 hourKey);
    QHash<qint64, qint64> m_hourStarts; // julian day * 24 + hour -> the hour's first ms
};

} // namespace vorn
