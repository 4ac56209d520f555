// GetSerialNumber, its dictionary twin, GetServerDate and GetServerDateTime on every engine:
// what they return, what they send, and what they answer when they fail (they show nothing:
// they run inside a save's transaction, and the window tells the user once it has ended).
#include "common/SerialNumbers.h"
#include "BlankNumbers.h"
#include "DbTestHelpers.h"
#include "ProcessZone.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "server/Server.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace vorn;
using namespace vorn::test;

namespace {

using Routine = StoreResult<QString> (*)(Query &, const QString &, const QString &, int, int);

struct SerialCase
{
    const char *name;
    Routine routine;
    const char *prefix;
    const char *table;
    bool drawn;
    const char *words; // of the failure
};

// The process's time zone for one test: a fixed offset that makes it half past eleven in
// the evening now. SQLite's localtime, Qt's local time and the PostgreSQL session (set at
// open) all follow it.
class LateEveningZone
{
public:
    LateEveningZone() : m_zone(spec()) {}

private:
    static QByteArray spec()
    {
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        const int nowMinutes = utc.time().hour() * 60 + utc.time().minute();
        int offset = (23 * 60 + 30 - nowMinutes + 2 * 1440) % 1440; // minutes east of UTC
        if (offset > 720)
            offset -= 1440;
        // POSIX counts west as positive: "VTZ-05:30" is five and a half hours east.
        return QByteArray("VTZ") + (offset >= 0 ? "-" : "+") +
               QByteArray::number(qAbs(offset) / 60) + ':' +
               QString::number(qAbs(offset) % 60).rightJustified(2, QLatin1Char('0')).toLatin1();
    }
    ProcessZone m_zone;
};

Engine engineOf(DbEngine e)
{
    return e == DbEngine::SQLite ? Engine::SQLite : Engine::PostgreSQL;
}

} // namespace

class SerialNumbersTest : public DatabaseTest
{
protected:
    MessageRecorder messages;
};

TEST_P(SerialNumbersTest, ANumberIsDrawnAndTheNextFollowsIt)
{
    Query q(&connection());
    auto no = GetSerialNumber(q, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1);
    ASSERT_TRUE(no.ok());
    EXPECT_EQ(no.value, QStringLiteral("CP") + todayDigits() + QStringLiteral("0001"));
    EXPECT_FALSE(no.failure.failed());
    EXPECT_TRUE(messages.empty());

    // Reused at once for the next number, as the saving windows do.
    no = GetSerialNumber(q, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1);
    ASSERT_TRUE(no.ok());
    EXPECT_EQ(no.value, QStringLiteral("CP") + todayDigits() + QStringLiteral("0002"));
}

TEST_P(SerialNumbersTest, ABlockOfKeysFollowsTheSeriesSkipsTakenKeysAndRollsBack)
{
    const QString table = QStringLiteral("CP_YDang_KHGet");
    const QString day = QStringLiteral("CK") + todayDigits();
    auto key = [&](int n) { return day + QString::number(n).rightJustified(4, QLatin1Char('0')); };
    Query q(&connection());
    const auto single = [&] {
        const auto drawn = GetSerialNumber(q, QStringLiteral("CK"), table, 4, 1);
        EXPECT_TRUE(drawn.ok());
        return drawn.value;
    };
    const auto block = [&](const QString &prefix, int count) {
        const auto drawn = GetSerialNumbers(q, prefix, table, 4, count);
        EXPECT_TRUE(drawn.ok()) << count;
        return drawn.value;
    };
    EXPECT_EQ(single(), key(1));
    // A key written past the counter is never handed out again.
    execWith(connection(), QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO) values (?, ?)"),
             {key(3), QStringLiteral("D1")});

    EXPECT_EQ(block(QStringLiteral(" CK "), 4), (QStringList{key(2), key(4), key(5), key(6)}));
    EXPECT_EQ(single(), key(7)) << "single draws go on after the block";

    // Drawn inside a transaction that is rolled back, the block is given back.
    connection().beginTransaction();
    EXPECT_EQ(block(QStringLiteral("CK"), 3), (QStringList{key(8), key(9), key(10)}));
    connection().rollback();
    EXPECT_EQ(block(QStringLiteral("CK"), 2), (QStringList{key(8), key(9)}));

    EXPECT_TRUE(block(QStringLiteral("CK"), 0).isEmpty());

    const auto none = GetSerialNumbers(q, QStringLiteral("XX"), QStringLiteral("Nope"), 4, 2);
    EXPECT_FALSE(none.ok());
    EXPECT_TRUE(none.value.isEmpty());
    EXPECT_EQ(none.failure.kind, StoreFailure::Kind::SerialNumber);
    EXPECT_EQ(none.failure.words, QStringLiteral("无法生成流水号(XX)"));
    EXPECT_TRUE(messages.empty());
}

TEST_P(SerialNumbersTest, ALongBlockSkipsTakenKeysWhereverTheyLie)
{
    const auto firstSequences = [](int count) {
        std::vector<int> v(count);
        std::iota(v.begin(), v.end(), 1);
        return v;
    };
    // Keys already in the table (written past the counter) at the edges of the batches the
    // table is asked about, in a short last batch, and among the numbers drawn to make up
    // for skipped ones.
    struct Case
    {
        const char *name;
        int count;
        std::vector<int> taken; // sequences of today's keys in the table
    };
    const Case cases[] = {
        {"at both ends of every batch", 150, {1, 64, 65, 128, 129, 150}},
        {"in a short last batch", 70, {66, 70}},
        {"among the numbers drawn again", 64, {2, 65, 66}},
        {"a whole batch", 10, firstSequences(64)},
        {"none", 3, {}},
    };
    const QString table = QStringLiteral("CP_YDang_KHGet");
    auto key = [&](int n) {
        return QStringLiteral("CK") + todayDigits() +
               QString::number(n).rightJustified(4, QLatin1Char('0'));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        connection().exec(QStringLiteral("delete from CP_YDang_KHGet"));
        connection().exec(QStringLiteral("delete from SY_MaxBH"));
        for (int n : c.taken)
            execWith(connection(),
                     QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO) values (?, ?)"),
                     {key(n), QStringLiteral("D1")});
        QStringList expected;
        for (int n = 1; expected.size() < c.count; ++n)
            if (std::find(c.taken.begin(), c.taken.end(), n) == c.taken.end())
                expected << key(n);
        Query q(&connection());
        const auto block = GetSerialNumbers(q, QStringLiteral("CK"), table, 4, c.count);
        ASSERT_TRUE(block.ok());
        EXPECT_EQ(block.value, expected);
        const auto single = GetSerialNumber(q, QStringLiteral("CK"), table, 4, 1);
        ASSERT_TRUE(single.ok());
        int next = expected.isEmpty() ? 1 : expected.constLast().right(4).toInt() + 1;
        while (std::find(c.taken.begin(), c.taken.end(), next) != c.taken.end())
            ++next;
        EXPECT_EQ(single.value, key(next)) << "single draws go on after the block";
    }
    EXPECT_TRUE(messages.empty());
}

TEST_P(SerialNumbersTest, TrimmingQuotingAndTheWordsOfAFailure)
{
    const std::vector<SerialCase> cases{
        {"blanks around are trimmed", &GetSerialNumber, " SY ", " KH_ZDY ", true, ""},
        {"the twin sends them untrimmed", &GetSerialNumber10, " SY ", " KH_ZDY ", false,
         "无法生成流水号( SY )"},
        {"the twin with exact values", &GetSerialNumber10, "SY", "KH_ZDY", true, ""},
        {"empty prefix of no series", &GetSerialNumber, "", "Nope", false, "无法生成流水号()"},
        {"a quote reaches the server as it is", &GetSerialNumber, "C'P", "CP_Type", false,
         "无法生成流水号(C'P)"},
        {"a table name that is SQL", &GetSerialNumber, "CP", "CP_Type where 1=1 --", false,
         "无法生成流水号(CP)"},
    };
    for (const SerialCase &c : cases) {
        Query q(&connection());
        const auto no = c.routine(q, QString::fromUtf8(c.prefix), QString::fromUtf8(c.table), 3, 1);
        EXPECT_EQ(no.ok(), c.drawn) << c.name;
        if (c.drawn) {
            EXPECT_TRUE(no.value.startsWith(QStringLiteral("SY") + todayDigits())) << c.name;
            continue;
        }
        EXPECT_TRUE(no.value.isEmpty()) << c.name;
        EXPECT_EQ(no.failure.kind, StoreFailure::Kind::SerialNumber) << c.name;
        EXPECT_EQ(no.failure.words, QString::fromUtf8(c.words)) << c.name;
    }
    EXPECT_TRUE(messages.empty());
    // Nothing but the two real series was touched.
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from SY_MaxBH")).toInt(), 1);
}

TEST_P(SerialNumbersTest, ABlankNumberCountsAsNone)
{
    Query q(&connection());
    StoreResult<QString> no;
    {
        BlankNumbers blank(engineOf(GetParam()));
        no = GetSerialNumber(q, QStringLiteral("CK"), QStringLiteral("CP_YDang_KHGet"), 4, 1);
    }
    EXPECT_FALSE(no.ok());
    EXPECT_EQ(no.value, QString());
    EXPECT_EQ(no.failure.words, QStringLiteral("无法生成流水号(CK)"));
    EXPECT_TRUE(messages.empty());
}

TEST_P(SerialNumbersTest, ADatabaseErrorIsAnsweredNotThrownNorShown)
{
    auto session = db().openSession();
    Query q(session.get());
    session->close();
    const auto no = GetSerialNumber(q, QStringLiteral("YP"), QStringLiteral("XD_File"), 4, 1);
    EXPECT_FALSE(no.ok());
    EXPECT_EQ(no.failure.kind, StoreFailure::Kind::SerialNumber);
    EXPECT_EQ(no.failure.words, QStringLiteral("无法生成流水号(YP)"));
    EXPECT_FALSE(no.failure.detail.isEmpty()) << "the engine's text goes up with it";

    for (const auto &date : {GetServerDate(q), GetServerDateTime(q)}) {
        EXPECT_TRUE(date.value.isNull());
        EXPECT_EQ(date.failure.kind, StoreFailure::Kind::ServerDate);
        EXPECT_EQ(date.failure.words, QStringLiteral("获取当前日期发生错误!"));
        EXPECT_FALSE(date.failure.detail.isEmpty());
    }
    EXPECT_TRUE(q.sql().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_P(SerialNumbersTest, TheServerDateIsTodayAtMidnightAndTheQueryIsLeftEmpty)
{
    Query q(&connection());
    const QDateTime date = GetServerDate(q).value;
    const QDateTime now = GetServerDateTime(q).value;
    EXPECT_EQ(date, QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_LT(qAbs(now.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(now.date(), date.date());
    EXPECT_FALSE(q.isOpen());
    EXPECT_TRUE(q.sql().isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_P(SerialNumbersTest, LateInTheEveningTheDateIsStillToday)
{
    LateEveningZone zone;
    auto session = db().openSession(); // a PostgreSQL session takes the zone when it opens
    Query q(session.get());
    const QDateTime now = GetServerDateTime(q).value;
    ASSERT_EQ(now.time().hour(), 23) << now.toString(Qt::ISODate).toStdString();
    const QDateTime date = GetServerDate(q).value;
    EXPECT_EQ(date.date(), now.date());
    EXPECT_EQ(date.time(), QTime(0, 0));
    // The serial numbers of the evening carry the same day.
    const auto no = GetSerialNumber(q, QStringLiteral("RK"), QStringLiteral("CK_YP_CR"), 4, 1);
    ASSERT_TRUE(no.ok());
    EXPECT_EQ(no.value, QStringLiteral("RK") + now.date().toString(QStringLiteral("yyMMdd")) +
                            QStringLiteral("0001"));
}

VORN_ON_EVERY_ENGINE(SerialNumbersTest);
