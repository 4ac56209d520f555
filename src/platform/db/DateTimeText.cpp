/*
 * Parses the fixed date-time forms in a single pass with a small reader that works on both bytes
 * and UTF-16. read() takes the date, then an optional time with seconds and up to three fraction
 * digits, then an offset only when one is required; any character left over refuses the whole
 * text. LocalTimes caches each local hour's start, so a conversion within a regular hour is an
 * addition, while hours next to an offset change go to QDateTime each time.
 */
#include "DateTimeText.h"

#include <QDateTime>
#include <QTime>

namespace vorn {

namespace {

template <typename Char> struct Reader
{
    const Char *p;
    const Char *end;

    // Reads exactly count decimal digits. Too few characters or a non-digit gives false, which
    // makes read() refuse the text, so it does not matter how far p has moved.
    bool digits(int count, int &value)
    {
        if (end - p < count)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++p) {
            const auto c = static_cast<unsigned>(*p);
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + int(c - '0');
        }
        return true;
    }
    bool take(char c)
    {
        if (p == end || static_cast<unsigned>(*p) != static_cast<unsigned char>(c))
            return false;
        ++p;
        return true;
    }
};

template <typename Char>
std::optional<DateTimeText> read(const Char *begin, qsizetype size, ZoneInText zone)
{
    Reader<Char> r{begin, begin + size};
    int y, m, d;
    if (!r.digits(4, y) || !r.take('-') || !r.digits(2, m) || !r.take('-') || !r.digits(2, d))
        return std::nullopt;
    DateTimeText out;
    out.date = QDate(y, m, d);
    if (!out.date.isValid())
        return std::nullopt;
    if (r.p == r.end)
        return out;
    if (!r.take(' ') && !r.take('T'))
        return std::nullopt;
    int h, mi, s = 0, ms = 0;
    if (!r.digits(2, h) || !r.take(':') || !r.digits(2, mi) || h > 23 || mi > 59)
        return std::nullopt;
    if (r.take(':')) {
        if (!r.digits(2, s) || s > 59)
            return std::nullopt;
        if (r.take('.')) {
            // The fraction has one to three digits and is scaled to milliseconds: ".25" reads 25
            // and becomes 250, and ".5" becomes 500. Four or more digits are refused.
            qsizetype n = 0;
            while (r.p + n != r.end && *(r.p + n) >= '0' && *(r.p + n) <= '9')
                ++n;
            if (n < 1 || n > 3 || !r.digits(int(n), ms))
                return std::nullopt;
            for (qsizetype i = n; i < 3; ++i)
                ms *= 10;
        }
    }
    out.msecsOfDay = ((h * 60 + mi) * 60 + s) * 1000 + ms;
    if (zone == ZoneInText::Required) {
        const bool east = r.take('+');
        if (!east && !r.take('-'))
            return std::nullopt;
        int oh, om = 0, os = 0;
        // The offset is hours with optional minutes and seconds: "+08" gives 28800 seconds east
        // and "-03:30" gives -12600.
        if (!r.digits(2, oh) ||
            (r.take(':') && (!r.digits(2, om) || (r.take(':') && !r.digits(2, os)))))
            return std::nullopt;
        const int offset = (oh * 60 + om) * 60 + os;
        out.offsetSeconds = east ? offset : -offset;
    }
    if (r.p != r.end)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<DateTimeText> readDateTimeText(QByteArrayView text, ZoneInText zone)
{
    return read(text.data(), text.size(), zone);
}

std::optional<DateTimeText> readDateTimeText(QStringView text)
{
    return read(text.utf16(), text.size(), ZoneInText::Refused);
}

qint64 DateTimeText::utcMSecsSinceEpoch() const
{
    static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    // The result is whole days since 1970-01-01 plus the time, minus the offset. For example,
    // 1970-01-02 00:00+01 gives 86400000 - 3600000 = 82800000. A text without a zone counts as
    // UTC.
    return (date.toJulianDay() - epochDay) * 86400000 + msecsOfDay -
           qint64(offsetSeconds.value_or(0)) * 1000;
}

qint64 LocalTimes::hourStart(qint64 hourKey)
{
    const auto found = m_hourStarts.constFind(hourKey);
    if (found != m_hourStarts.cend())
        return *found;
    const auto at = [](qint64 key) {
        return QDateTime(QDate::fromJulianDay(key / 24), QTime(int(key % 24), 0))
            .toMSecsSinceEpoch();
    };
    // An hour is taken as a whole only when it lies an hour from both its neighbours: a
    // skipped or a repeated hour (whose minutes the C library may place on either side of
    // the change) is not.
    const qint64 start = at(hourKey);
    const bool regular =
        at(hourKey + 1) - start == 3600 * 1000 && start - at(hourKey - 1) == 3600 * 1000;
    // Irregular hours are cached too, so each hour is checked only once per instance.
    const qint64 value = regular ? start : kIrregular;
    m_hourStarts.insert(hourKey, value);
    return value;
}

qint64 LocalTimes::toMSecsSinceEpoch(QDate date, int msecsOfDay)
{
    const int hour = msecsOfDay / (3600 * 1000);
    const qint64 start = hourStart(date.toJulianDay() * 24 + hour);
    // Within a regular hour the result is the hour's start plus the rest: 08:05:00 is 29100000 ms,
    // which falls in hour 8 at 300000 ms past its start.
    if (start != kIrregular)
        return start + msecsOfDay % (3600 * 1000);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecsOfDay)).toMSecsSinceEpoch();
}

} // namespace vorn
