// Dates and times read from the engines' text without QDateTime's parser, and local times
// converted an hour at a time: every value must be the one QDateTime gives, also in the
// hours where a zone's offset changes.
#include "platform/db/DateTimeText.h"
#include "platform/db/RowStore.h"

#include "ProcessZone.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// The accepted forms are a date alone, or a date with a space or "T" and then hh:mm, optional
// seconds and a fraction of one to three digits. Every case is read both from UTF-8 bytes and from
// UTF-16 text, and both must agree. Refused: an impossible date, unpadded fields, a trailing
// blank, hour 24, minute 60, four fraction digits, and any offset or "Z" when no zone is asked
// for.
TEST(DateTimeText, ReadsTheEnginesFormsAndNothingElse)
{
    struct Case
    {
        const char *text;
        bool read;
        QDate date;
        QTime time;
    };
    const Case cases[] = {
        {"2026-01-31", true, {2026, 1, 31}, {0, 0}},
        {"2026-01-31 08:05:00", true, {2026, 1, 31}, {8, 5}},
        {"2026-01-31T08:05:09", true, {2026, 1, 31}, {8, 5, 9}},
        {"2026-01-31 08:05", true, {2026, 1, 31}, {8, 5}},
        {"2026-01-31T23:59:59.25", true, {2026, 1, 31}, {23, 59, 59, 250}},
        {"2000-02-29 00:00:00.007", true, {2000, 2, 29}, {0, 0, 0, 7}},
        {"2026-02-30", false, {}, {}},
        {"2026-1-31", false, {}, {}},
        {"2026-01-31 ", false, {}, {}},
        {"2026-01-31 24:00:00", false, {}, {}},
        {"2026-01-31 08:60", false, {}, {}},
        {"2026-01-31 08:05:00.1234", false, {}, {}},
        {"2026-01-31 08:05:00+08", false, {}, {}},
        {"2026-01-31 08:05:00Z", false, {}, {}},
        {"31/01/2026", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        const auto utf8 = readDateTimeText(QByteArrayView(k.text));
        const QString text = QString::fromLatin1(k.text);
        const auto utf16 = readDateTimeText(QStringView(text));
        ASSERT_EQ(bool(utf8), k.read);
        ASSERT_EQ(bool(utf16), k.read);
        if (!k.read)
            continue;
        EXPECT_EQ(utf8->date, k.date);
        // The fraction is read as a decimal part of a second: ".25" is 250 ms and ".007" is 7 ms.
        EXPECT_EQ(utf8->msecsOfDay, k.time.msecsSinceStartOfDay());
        // Without ZoneInText::Required no offset is ever read, so offsetSeconds stays empty.
        EXPECT_FALSE(utf8->offsetSeconds);
        EXPECT_EQ(utf16->date, k.date);
        EXPECT_EQ(utf16->msecsOfDay, k.time.msecsSinceStartOfDay());
    }
}

TEST(DateTimeText, AnInstantWithItsZoneIsTheSameInstantInEveryWriting)
{
    // The instant is 00:05:00.250 UTC. For example, 08:05 at +08 minus eight hours gives 00:05,
    // and 20:35 the day before at -03:30 plus three and a half hours gives 00:05 on the 31st.
    const qint64 instant =
        QDateTime(QDate(2026, 1, 31), QTime(0, 5, 0, 250), QTimeZone::utc()).toMSecsSinceEpoch();
    for (const char *text : {"2026-01-31 08:05:00.25+08", "2026-01-31 00:05:00.25+00",
                             "2026-01-30 20:35:00.25-03:30", "2026-01-31 05:35:00.250+05:30:00"}) {
        SCOPED_TRACE(text);
        const auto read = readDateTimeText(QByteArrayView(text), ZoneInText::Required);
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->offsetSeconds);
        EXPECT_EQ(read->utcMSecsSinceEpoch(), instant);
    }
    for (const char *text :
         {"2026-01-31 08:05:00+8", "2026-01-31 08:05:00+08:", "2026-01-31 08:05:00"})
        EXPECT_FALSE(readDateTimeText(QByteArrayView(text), ZoneInText::Required)) << text;
}

// Each POSIX TZ string is made the process's zone by ProcessZone for one loop pass. LocalTimes is
// then compared with QDateTime on the day before, of and after each change of offset.
TEST(LocalTimes, EveryMinuteAroundTheChangesOfAZoneIsQDateTimes)
{
    struct Case
    {
        const char *zone;
        QDate spring, autumn;
    };
    const Case cases[] = {
        {"UTC0", {2026, 3, 29}, {2026, 10, 25}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2026, 3, 29}, {2026, 10, 25}},
        // Half an hour of summer time, changed at two in the morning.
        {"LHST-10:30LHDT-11,M10.1.0,M4.1.0", {2026, 10, 4}, {2026, 4, 5}},
        // Changes in the middle of an hour.
        {"XST-1XDT,M3.5.0/1:30,M10.5.0/2:30", {2026, 3, 29}, {2026, 10, 25}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.zone);
        test::ProcessZone zone(k.zone);
        LocalTimes times;
        for (const QDate &day : {k.spring, k.autumn}) {
            for (QDate d = day.addDays(-1); d <= day.addDays(1); d = d.addDays(1)) {
                // Stepping 60007 ms rather than a whole minute shifts the seconds and milliseconds
                // at each step, so the roughly 1440 samples per day cover many of their values.
                for (int ms = 0; ms < 86400000; ms += 60000 + 7) {
                    const QTime t = QTime::fromMSecsSinceStartOfDay(ms);
                    const qint64 ours = times.toMSecsSinceEpoch(d, ms);
                    const qint64 qt = QDateTime(d, t).toMSecsSinceEpoch();
                    const std::string when = d.toString(Qt::ISODate).toStdString() + ' ' +
                                             t.toString(u"HH:mm:ss.zzz").toStdString();
                    if (ours == qt)
                        continue;
                    // A time of the hour that is lived twice may be placed on either side of
                    // the change (the C library's choice depends on its last conversion);
                    // both read back as the time written. Any other difference is a fault.
                    const QDateTime back = QDateTime::fromMSecsSinceEpoch(ours);
                    EXPECT_EQ(back.date(), d) << when;
                    EXPECT_EQ(back.time(), t) << when;
                    // The two placements of a time lived twice differ by the zone's change, 30 or
                    // 60 minutes, so the gap must be a whole number of half hours. Such a gap is
                    // allowed only on the day the clocks go back.
                    EXPECT_EQ(qAbs(ours - qt) % (30 * 60 * 1000), 0) << when;
                    EXPECT_EQ(d, k.autumn) << when;
                }
            }
        }
    }
}

TEST(RowStoreDates, TextIsStoredAsTheParserBeforeItStoredIt)
{
    // Column 0 is a Date and column 1 a DateTime. Each text is stored twice, once through
    // setDateTimeUtf8 and once as a QString through setValue. Both rows must match what
    // QDateTime::fromString gives, including the instant of the text with +08:00.
    RowStore store(
        {{QStringLiteral("D"), FieldType::Date, 0}, {QStringLiteral("T"), FieldType::DateTime, 0}});
    LocalTimes times;
    const char *texts[] = {"2026-01-31 08:05:00", "2026-01-31T08:05:00.120",
                           "2026-01-31T08:05:00+08:00", "2026-01-31"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const int r = store.appendRow();
        store.setDateTimeUtf8(r, 0, QByteArrayView(text), times);
        store.setDateTimeUtf8(r, 1, QByteArrayView(text), times);
        const int typed = store.appendRow();
        store.setValue(typed, 0, QString::fromLatin1(text));
        store.setValue(typed, 1, QString::fromLatin1(text));
        QDateTime expected = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
        // When the text does not parse as a date-time, the expected value falls back to the start
        // of day of its first ten characters.
        if (!expected.isValid())
            expected =
                QDate::fromString(QString::fromLatin1(text).left(10), Qt::ISODate).startOfDay();
        for (int row : {r, typed}) {
            EXPECT_EQ(store.value(row, 0).toDate(), expected.date());
            EXPECT_EQ(store.dateTimeMSecs(row, 1), expected.toMSecsSinceEpoch());
        }
    }
    const int bad = store.appendRow();
    // An impossible date makes setDateTimeUtf8 throw, and the cell must stay null rather than keep
    // a partial value.
    EXPECT_ANY_THROW(store.setDateTimeUtf8(bad, 1, QByteArrayView("2026-02-30 10:00"), times));
    EXPECT_TRUE(store.isNull(bad, 1));
}

} // namespace
