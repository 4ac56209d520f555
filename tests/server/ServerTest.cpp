// The server's procedures on every engine: serial numbers, the product and sample-taking
// selections, the clock, pinyin initials and the category order.
#include "server/Server.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "server/SqlServerServer.h"

#include <QSet>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Asks the engine's server for one number of a series with getMaxBH, passing 1 as the last
// argument, and returns the MaxBH field of the first row. An unknown series still gives an open
// query, but with no row, and then the result is an empty string, which the tests compare with
// QString().
QString drawNumber(Connection &c, const QString &prefix, const QString &table, int width)
{
    Query q(&c);
    Server::of(c).getMaxBH(q, prefix, table, width, 1);
    EXPECT_TRUE(q.isOpen());
    if (q.isEmpty())
        return QString();
    q.first();
    return q.fieldText(u"MaxBH");
}

// Reads one field from the first row to eof and leaves the cursor at eof, so a caller that reads
// fields afterwards must call first() again.
QStringList column(Query &q, QStringView field)
{
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldText(field);
    return out;
}

} // namespace

// ---------------------------------------------------------------- serial numbers

struct SeriesCase
{
    const char *prefix;
    const char *table;
    // The number of digits the day's sequence is zero-padded to: with width 4, sequence 1 is
    // written as 0001.
    int width;
    const char *keyColumn; // the column a drawn number must not repeat
};

// Every series of the module: prefix + yyMMdd + the day's sequence at the asked width,
// one after the other, and the key column of the series is honoured.
class SeriesOnEngine : public ::testing::TestWithParam<std::tuple<DbEngine, SeriesCase>>
{
protected:
    // Each parameter gets a fresh TestDatabase for its engine, so every series starts at sequence
    // 1. An engine that isn't available skips the test instead of failing it.
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabase>(std::get<0>(GetParam()));
        if (!m_db->available())
            GTEST_SKIP() << m_db->skipReason().toStdString();
    }
    // Owns the database for the length of one test; it is made in SetUp rather than shared, so the
    // counters of one series case can't leak into another.
    std::unique_ptr<TestDatabase> m_db;
};

TEST_P(SeriesOnEngine, NumbersFollowTheSeriesFormAndSkipUsedKeys)
{
    const SeriesCase s = std::get<1>(GetParam());
    Connection &c = m_db->connection();
    const QString prefix = QString::fromLatin1(s.prefix);
    const QString table = QString::fromLatin1(s.table);
    const QString day = todayDigits();
    // Builds the number expected for a sequence: with prefix "SY" and width 3, sequence 5 gives
    // "SY", today's yyMMdd digits, then "005".
    auto expected = [&](int seq) {
        return prefix + day + QStringLiteral("%1").arg(seq, s.width, 10, QLatin1Char('0'));
    };
    EXPECT_EQ(drawNumber(c, prefix, table, s.width), expected(1));
    EXPECT_EQ(drawNumber(c, prefix, table, s.width), expected(2));

    // Numbers 3 and 4 are already keys of the series (written by hand, say): both are skipped.
    const QString keyColumn = QString::fromLatin1(s.keyColumn);
    // The table and key column come from the case, so the same statement writes the used keys for
    // every series except the one keyed on CKNO.
    const QString insert = QStringLiteral("insert into %1 (%2) values (?)").arg(table, keyColumn);
    // In CP_YDang_KHGet each row also needs its own CKID, so the lines get the keys L1 and L2, and
    // the drawn values go into the document number they share.
    if (keyColumn == QLatin1String("CKNO")) { // the lines of a document share it
        execWith(c, QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO) values (?, ?)"),
                 {QStringLiteral("L1"), expected(3)});
        execWith(c, QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO) values (?, ?)"),
                 {QStringLiteral("L2"), expected(4)});
    } else {
        execWith(c, insert, {expected(3)});
        execWith(c, insert, {expected(4)});
    }
    // The counter stood at 2, but 3 and 4 already exist in the key column, so the draw must give
    // 5. This shows the procedure checks the table's keys and not only its own counter.
    EXPECT_EQ(drawNumber(c, prefix, table, s.width), expected(5));
}

// Runs every series on SQLite and PostgreSQL, fourteen tests in all. The two series on
// CP_YDang_KHGet differ by prefix, width and key column.
INSTANTIATE_TEST_SUITE_P(
    Series, SeriesOnEngine,
    ::testing::Combine(::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL),
                       ::testing::Values(SeriesCase{"CP", "CP_Type", 4, "CPID"},
                                         SeriesCase{"SY", "KH_ZDY", 3, "ZdyNo"},
                                         SeriesCase{"", "CP_YDang", 4, "CYID"},
                                         SeriesCase{"YP", "XD_File", 4, "XFID"},
                                         SeriesCase{"RK", "CK_YP_CR", 4, "CRID"},
                                         SeriesCase{"", "CP_YDang_KHGet", 3, "CKNO"},
                                         SeriesCase{"CK", "CP_YDang_KHGet", 4, "CKID"})),
    [](const auto &info) {
        // A test name is made of the engine label, the prefix (or "none" when it is empty), the
        // table and the key column, joined with underscores.
        const SeriesCase s = std::get<1>(info.param);
        return std::string(engineLabel(std::get<0>(info.param))) + "_" +
               (s.prefix[0] ? s.prefix : "none") + "_" + s.table + "_" + s.keyColumn;
    });

// Adds nothing to DatabaseTest. VORN_ON_EVERY_ENGINE instantiates it below.
class ServerTest : public DatabaseTest
{
};

// A series is keyed by prefix and table together, and the table name is matched without regard to
// case. Both lower-cased names here still land on known series.
TEST_P(ServerTest, SeriesAreKeptApartAndTableNamesMatchWithoutCase)
{
    Connection &c = connection();
    const QString day = todayDigits();
    EXPECT_EQ(drawNumber(c, QStringLiteral(""), QStringLiteral("CP_YDang_KHGet"), 3),
              day + QStringLiteral("001"));
    // Same table, but prefix CK and width 4: a series apart from the one without a prefix, so it
    // starts again at 0001.
    EXPECT_EQ(drawNumber(c, QStringLiteral("CK"), QStringLiteral("cp_ydang_khget"), 4),
              QStringLiteral("CK") + day + QStringLiteral("0001"));
    EXPECT_EQ(drawNumber(c, QStringLiteral(""), QStringLiteral("cp_ydang"), 4),
              day + QStringLiteral("0001"));
    // Back on the first series: it goes on at 002, so the two draws in between did not move its
    // counter.
    EXPECT_EQ(drawNumber(c, QStringLiteral(""), QStringLiteral("CP_YDang_KHGet"), 3),
              day + QStringLiteral("002"));
}

TEST_P(ServerTest, UnknownSeriesGiveNoRowAndTouchNothing)
{
    Connection &c = connection();
    // A name carrying a second statement, the counter table itself and a name of no table: none of
    // them is a series.
    const QStringList tables{QStringLiteral("CP_Type; drop table CP_Type"),
                             QStringLiteral("SY_MaxBH"), QStringLiteral("Nope")};
    for (const QString &t : tables)
        EXPECT_EQ(drawNumber(c, QStringLiteral("CP"), t, 4), QString()) << t.toStdString();
    // A known table under another series' prefix is no series either.
    EXPECT_EQ(drawNumber(c, QStringLiteral("SY"), QStringLiteral("CP_Type"), 4), QString());
    // A prefix with a quote in it is no known series, so the draw gives no row instead of an
    // error.
    EXPECT_EQ(drawNumber(c, QStringLiteral("C'P"), QStringLiteral("CP_Type"), 4), QString());
    // No counter row was written for any refused series, and CP_Type can still be counted, so the
    // table that the odd name mentioned is still there.
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from SY_MaxBH")).toInt(), 0);
    EXPECT_EQ(scalar(c, QStringLiteral("select count(*) from CP_Type")).toInt(), 0);
}

// The counter's update belongs to the open transaction. A rollback therefore gives 0001 back to be
// drawn again, and only a commit makes the next draw move on to 0002.
TEST_P(ServerTest, RollbackGivesTheNumberBack)
{
    Connection &c = connection();
    const QString first = QStringLiteral("CP") + todayDigits() + QStringLiteral("0001");
    c.beginTransaction();
    EXPECT_EQ(drawNumber(c, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4), first);
    c.rollback();

    c.beginTransaction();
    EXPECT_EQ(drawNumber(c, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4), first);
    // The drawn number is used as a category key before the commit, the way a window would use it.
    addCategory(c, first, QStringLiteral("-1"), 0, QStringLiteral("棉布"));
    c.commit();
    EXPECT_EQ(drawNumber(c, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4),
              QStringLiteral("CP") + todayDigits() + QStringLiteral("0002"));
}

TEST_P(ServerTest, ANewDayStartsAgainAndLongSequencesOutgrowTheWidth)
{
    Connection &c = connection();
    // A counter row dated on a day other than today, at 57: the draw starts the day again at 001
    // instead of going on at 58.
    execWith(c,
             QStringLiteral(
                 "insert into SY_MaxBH (Prefix, TableName, BHDate, MaxNo) values (?, ?, ?, ?)"),
             {QStringLiteral("SY"), QStringLiteral("KH_ZDY"), QStringLiteral("000101"), 57});
    EXPECT_EQ(drawNumber(c, QStringLiteral("SY"), QStringLiteral("KH_ZDY"), 3),
              QStringLiteral("SY") + todayDigits() + QStringLiteral("001"));

    // Moves today's counter to 999. The next number needs four digits, so the width is only the
    // minimum zero-padding, and the number may outgrow it.
    execWith(c, QStringLiteral("update SY_MaxBH set MaxNo = 999 where Prefix = 'SY'"));
    EXPECT_EQ(drawNumber(c, QStringLiteral("SY"), QStringLiteral("KH_ZDY"), 3),
              QStringLiteral("SY") + todayDigits() + QStringLiteral("1000"));
}

TEST_P(ServerTest, ADrawOutsideATransactionIsKept)
{
    Connection &c = connection();
    // Drawn with no transaction open, this number is committed at once. A second session sees it
    // and draws 0002.
    drawNumber(c, QStringLiteral("RK"), QStringLiteral("CK_YP_CR"), 4);
    EXPECT_FALSE(c.inTransaction());
    auto other = db().openSession();
    EXPECT_EQ(drawNumber(*other, QStringLiteral("RK"), QStringLiteral("CK_YP_CR"), 4),
              QStringLiteral("RK") + todayDigits() + QStringLiteral("0002"));
}

// ---------------------------------------------------------------- products

// A tree: 棉布 (A) > 府绸 (A1) > 细府绸 (A11); 化纤 (B). One product or more in each.
class ProductSelectionTest : public DatabaseTest
{
protected:
    // Calls the base SetUp first and returns if the engine was skipped, since there would be no
    // connection to fill. M-100x has the number P2, so the code P2 matches one product's key and
    // another's number. P5's number holds a quote.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Connection &c = connection();
        addCategory(c, QStringLiteral("A"), QStringLiteral("-1"), 0, QStringLiteral("棉布"));
        addCategory(c, QStringLiteral("A1"), QStringLiteral("A"), 1, QStringLiteral("府绸"));
        addCategory(c, QStringLiteral("A11"), QStringLiteral("A1"), 2, QStringLiteral("细府绸"));
        addCategory(c, QStringLiteral("B"), QStringLiteral("-1"), 0, QStringLiteral("化纤"));
        addProduct(c, QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("M-300"));
        addProduct(c, QStringLiteral("P2"), QStringLiteral("A1"), QStringLiteral("M-100"));
        addProduct(c, QStringLiteral("P3"), QStringLiteral("A11"), QStringLiteral("M-200"));
        addProduct(c, QStringLiteral("P4"), QStringLiteral("B"), QStringLiteral("X-120"));
        addProduct(c, QStringLiteral("P5"), QStringLiteral("B"), QStringLiteral("O'Brien 7"));
        addProduct(c, QStringLiteral("M-100x"), QStringLiteral("B"), QStringLiteral("P2"));
    }
};

TEST_P(ProductSelectionTest, ACategoryListsItsWholeSubTreeByNumber)
{
    Query a(&connection());
    // Mode 0 with category A takes A and everything under it, ordered by number: M-100, M-200 and
    // M-300 give P2, P3 and P1. CPName is the name of each product's own category, not the one
    // asked for.
    Server::of(connection()).selectProducts(a, QString(), 0, QStringLiteral("A"));
    EXPECT_EQ(column(a, u"CYID"),
              (QStringList{QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P1")}))
        << "M-100, M-200, M-300";
    EXPECT_EQ(column(a, u"CPName"), (QStringList{QStringLiteral("府绸"), QStringLiteral("细府绸"),
                                                 QStringLiteral("棉布")}));

    Query leaf(&connection());
    // A category with no children lists only its own products.
    Server::of(connection()).selectProducts(leaf, QString(), 0, QStringLiteral("A11"));
    EXPECT_EQ(column(leaf, u"CYID"), QStringList{QStringLiteral("P3")});
}

TEST_P(ProductSelectionTest, NoCategoryGivesAllColumnsAndNoRow)
{
    // An unknown category gives an open, empty result in mode 0 and in mode 7 alike. The result
    // still carries every listed column, so code that reads columns by name works on no rows too.
    for (int mode : {0, 7}) {
        Query q(&connection());
        Server::of(connection()).selectProducts(q, QString(), mode, QStringLiteral("XXXXXXX"));
        EXPECT_TRUE(q.isOpen());
        EXPECT_EQ(q.recordCount(), 0);
        for (const char *f : {"CYID", "CYType", "CYNo", "CYName", "CYPriceKg", "CYPriceM", "Price7",
                              "TPFlag", "KCQty", "KCUnit", "defnote5", "CPName"})
            EXPECT_TRUE(q.hasField(QString::fromLatin1(f))) << "mode " << mode << ": " << f;
    }
}

// One lookup: a label for the failure message, the mode passed to selectProducts, the scanned or
// typed text, and the CYIDs expected, in order.
struct LookupCase
{
    const char *name;
    int mode;
    const char *code;
    std::vector<const char *> ids;
};

TEST_P(ProductSelectionTest, LookupsByScannedCodeAndNumberPattern)
{
    // Mode 1 matches the text exactly, against either the key or the number. Mode 2 treats it as a
    // LIKE pattern on the number without regard to case. Results come ordered by number, so P2
    // (M-100) comes before M-100x (P2). The quote cases show the text reaches the database as a
    // value, quote and all.
    const std::vector<LookupCase> cases{
        {"scanned key", 1, "P4", {"P4"}},
        {"typed number", 1, "M-300", {"P1"}},
        {"key of one, number of another", 1, "P2", {"P2", "M-100x"}},
        {"scanned nothing", 1, "ZZ", {}},
        {"number pattern, any case", 2, "%m-%", {"P2", "P3", "P1"}},
        {"pattern with a quote", 2, "%'B%", {"P5"}},
        {"quote scanned", 1, "O'Brien 7", {"P5"}},
        {"pattern matching nothing", 2, "%QQ%", {}},
    };
    for (const LookupCase &lc : cases) {
        Query q(&connection());
        Server::of(connection()).selectProducts(q, QString::fromUtf8(lc.code), lc.mode, QString());
        QStringList want;
        for (const char *id : lc.ids)
            want << QString::fromLatin1(id);
        EXPECT_EQ(column(q, u"CYID"), want) << lc.name;
    }
}

TEST_P(ProductSelectionTest, ResultColumnsKeepTheirKinds)
{
    Query q(&connection());
    // P1's price is the value addProduct wrote. The checks show numeric columns come back as
    // Number and text columns as String, that the unit text survives the round trip, and that
    // fields are found by name without regard to case.
    Server::of(connection()).selectProducts(q, QStringLiteral("P1"), 1, QString());
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldValue(u"CYPriceKg").toDouble(), 30.5);
    EXPECT_EQ(q.fields()[q.fieldIndex(u"CYPriceKg")].type, FieldType::Number);
    EXPECT_EQ(q.fields()[q.fieldIndex(u"CYMF")].type, FieldType::String);
    EXPECT_EQ(q.fieldText(u"CYKZ"), QStringLiteral("120g/㎡"));
    EXPECT_EQ(q.fieldText(u"cyname"), QStringLiteral("全棉府绸"));
}

// ---------------------------------------------------------------- sample takings

class SampleTakingTest : public DatabaseTest
{
protected:
    // Times sit on the edges of the range: L2 at the last second of a day inside it, L4 at
    // midnight of the end day, and L5 a minute before the start. L6 has a quote in its document
    // number, and the two lines of D2 are inserted out of key order.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Connection &c = connection();
        addCategory(c, QStringLiteral("A"), QStringLiteral("-1"), 0, QStringLiteral("棉布"));
        addProduct(c, QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("M-100"));
        addProduct(c, QStringLiteral("P2"), QStringLiteral("A"), QStringLiteral("M-200"));
        line(QStringLiteral("L3"), QStringLiteral("D2"), QStringLiteral("P1"),
             QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
        line(QStringLiteral("L1"), QStringLiteral("D2"), QStringLiteral("P2"),
             QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
        line(QStringLiteral("L2"), QStringLiteral("D1"), QStringLiteral("P1"),
             QDateTime(QDate(2025, 3, 3), QTime(23, 59, 59)));
        line(QStringLiteral("L4"), QStringLiteral("D3"), QStringLiteral("P2"),
             QDateTime(QDate(2025, 3, 4), QTime(0, 0)));
        line(QStringLiteral("L5"), QStringLiteral("D0"), QStringLiteral("P2"),
             QDateTime(QDate(2025, 2, 28), QTime(23, 59)));
        line(QStringLiteral("L6"), QStringLiteral("O'K"), QStringLiteral("P1"),
             QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    }

    // Writes one line of a taking. Only the key, the document number, the product and the time
    // change; the customer, prices and note are the same on every line.
    void line(const QString &id, const QString &no, const QString &product, const QDateTime &when)
    {
        execWith(
            connection(),
            QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO, CYID, KHName, CKYwy, CKDate,"
                           " CostPrice, PriceType, CIF, HuiLv, LiRunLv, RMBPrice, USDPrice, CKNote)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, no, product, QStringLiteral("上海某某贸易"), QStringLiteral("张三"), when, 12.25,
             QStringLiteral("米价"), 0.5, 7.1, 1.2, 14.7, 2.1, QStringLiteral("备注")});
    }

    // Returns the query on the heap so the result can be handed back from the fixture and used in
    // place, as in the chained calls below.
    std::unique_ptr<Query> select(const QString &ckid, const QString &beg, const QString &end,
                                  int mode)
    {
        auto q = std::make_unique<Query>(&connection());
        Server::of(connection()).selectSampleTakings(*q, ckid, beg, end, mode);
        return q;
    }
};

TEST_P(SampleTakingTest, ADateRangeTakesWholeDaysOrderedByDocumentAndLine)
{
    // 1 to 3 March: the window passes the 4th as the end.
    auto q = select(QString(), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-04"), 0);
    // Mode 0 keeps rows from the start of the begin day up to, but not including, the end day: L4
    // at midnight of that day and L5 before the start are left out. Rows are ordered by document
    // and then by line, giving D1's L2 and then D2's L1 and L3.
    EXPECT_EQ(column(*q, u"CKID"),
              (QStringList{QStringLiteral("L2"), QStringLiteral("L1"), QStringLiteral("L3")}));
}

TEST_P(SampleTakingTest, ADocumentNumberTakesItsLinesWithTheProductColumns)
{
    auto lines = select(QStringLiteral("D2"), QString(), QString(), 3);
    Query &q = *lines;
    EXPECT_EQ(column(q, u"CKID"), (QStringList{QStringLiteral("L1"), QStringLiteral("L3")}));
    // Rewinds after column() left the cursor at eof. The first row is L1, whose product P2 has the
    // number M-200.
    q.first();
    EXPECT_EQ(q.fieldText(u"CYNo"), QStringLiteral("M-200"));
    EXPECT_EQ(q.fieldText(u"CPName"), QStringLiteral("棉布"));
    EXPECT_EQ(q.fieldText(u"KHName"), QStringLiteral("上海某某贸易"));
    EXPECT_EQ(q.fieldValue(u"CKDate").toDateTime(), QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    EXPECT_DOUBLE_EQ(q.fieldValue(u"HuiLv").toDouble(), 7.1);
    for (const char *f :
         {"CKID",      "CKNO",    "CYID",       "KHName",  "CKYwy",    "CKDate",   "CostPrice",
          "PriceType", "CIF",     "HuiLv",      "LiRunLv", "RMBPrice", "USDPrice", "CKNote",
          "CYNo",      "CYName",  "CYEName",    "CYSpec",  "CYCF",     "CYECF",    "CYMF",
          "CYKZ",      "CYColor", "CYColorEng", "CPName"})
        EXPECT_TRUE(q.hasField(QString::fromLatin1(f))) << f;

    // A document number with a quote is passed as a value, so it still finds its line.
    EXPECT_EQ(column(*select(QStringLiteral("O'K"), QString(), QString(), 3), u"CKID"),
              QStringList{QStringLiteral("L6")});
}

TEST_P(SampleTakingTest, BadDatesAndOtherModesGiveNoRow)
{
    // Mode 0 with no dates, or with a date that is not in yyyy-MM-dd form, yields no row rather
    // than an error.
    EXPECT_EQ(select(QString(), QString(), QString(), 0)->recordCount(), 0);
    EXPECT_EQ(select(QString(), QStringLiteral("3/1/2025"), QStringLiteral("2025-03-04"), 0)
                  ->recordCount(),
              0);
    // Mode 1 gives no row even with a good number and good dates, yet its result still has the
    // product columns.
    auto other =
        select(QStringLiteral("D2"), QStringLiteral("2025-03-01"), QStringLiteral("2025-03-04"), 1);
    EXPECT_EQ(other->recordCount(), 0);
    EXPECT_TRUE(other->hasField(u"CYColorEng"));
}

// ---------------------------------------------------------------- clock, order, pinyin

TEST_P(ServerTest, TheClockGivesNow)
{
    Query q(&connection());
    // prepareServerClock only sets up the statement, so the test opens it itself. The value is
    // compared with local time, allowing five seconds.
    Server::of(connection()).prepareServerClock(q);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    const QDateTime dt = q.fieldValue(u"dt").toDateTime();
    ASSERT_TRUE(dt.isValid()) << q.fieldText(u"dt").toStdString();
    EXPECT_LT(qAbs(dt.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_P(ServerTest, APostgreSqlSessionCompilesNoPlan)
{
    if (!isPostgres())
        GTEST_SKIP() << "a PostgreSQL setting";
    Query q(&connection());
    // The module's session setup must have turned PostgreSQL's jit setting off.
    q.setSql(QStringLiteral("select current_setting('jit') as J"));
    q.open();
    EXPECT_EQ(q.fieldText(u"J"), QStringLiteral("off"));
}

// The session's settings come with the log-in (lock wait, notices, read only) and with the
// statement that reads the schema's version; a database without the version table (here the
// administrator's, which holds none of the module's tables) is set up one setting at a time,
// and gets the same settings.
TEST_P(ServerTest, APostgreSqlSessionHasItsSettingsOnceConnected)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL's session settings";
    struct Case
    {
        const char *what;
        QString connectionString;
        const char *lockTimeout;
        const char *readOnly;
    };
    // The lock wait is 30s unless the connection string sets a Busy Timeout, whose milliseconds
    // become the session's lock_timeout. Mode=Read makes the session read only. The
    // administrator's database has no version table, yet it must end up with the same settings.
    const Case cases[] = {
        {"the module's database", db().connectionString(), "30s", "off"},
        {"a wait of its own", db().connectionString() + QStringLiteral(";Busy Timeout=1500"),
         "1500ms", "off"},
        {"reading only", db().connectionString() + QStringLiteral(";Mode=Read"), "30s", "on"},
        {"no version table", TestDatabase::postgresAdminString(), "30s", "off"},
    };
    // The session's time zone must be the system's own zone id, so times the server returns read
    // as local ones.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Connection session;
        QString why;
        ASSERT_TRUE(session.open(c.connectionString, &why)) << why.toStdString();
        Query q(&session);
        q.setSql(QStringLiteral(
            "select current_setting('jit') as J, current_setting('client_min_messages') as M,"
            " current_setting('lock_timeout') as L, current_setting('TimeZone') as Z,"
            " current_setting('transaction_read_only') as R"));
        q.open();
        EXPECT_EQ(q.fieldText(u"J"), QStringLiteral("off"));
        EXPECT_EQ(q.fieldText(u"M"), QStringLiteral("warning"));
        EXPECT_EQ(q.fieldText(u"L"), QString::fromLatin1(c.lockTimeout));
        EXPECT_EQ(q.fieldText(u"Z"), zone);
        EXPECT_EQ(q.fieldText(u"R"), QString::fromLatin1(c.readOnly));
    }
}

TEST_P(ServerTest, CategoriesWithoutOrderComeFirstInTheirLevel)
{
    Connection &c = connection();
    // The last argument is the order within a level; T3 and T5 have none.
    addCategory(c, QStringLiteral("T1"), QStringLiteral("-1"), 0, QStringLiteral("乙"), 2);
    addCategory(c, QStringLiteral("T2"), QStringLiteral("-1"), 0, QStringLiteral("甲"), 1);
    addCategory(c, QStringLiteral("T3"), QStringLiteral("-1"), 0, QStringLiteral("丙"));
    addCategory(c, QStringLiteral("T4"), QStringLiteral("T1"), 1, QStringLiteral("丁"), 1);
    addCategory(c, QStringLiteral("T5"), QStringLiteral("T1"), 1, QStringLiteral("戊"));
    Query q(&c);
    q.setSql(QStringLiteral("select * from CP_Type ") + categoryTreeOrderBy());
    q.open();
    // Level 0 comes before level 1. Within a level, a category without an order comes first, then
    // the rest by their order: T3, T2, T1 at the top level, and T5, T4 under T1.
    EXPECT_EQ(column(q, u"CPID"),
              (QStringList{QStringLiteral("T3"), QStringLiteral("T2"), QStringLiteral("T1"),
                           QStringLiteral("T5"), QStringLiteral("T4")}));
}

TEST_P(ServerTest, PinyinInitialsAreTheSameOnEveryEngine)
{
    // The module's own function turns the Chinese characters into their initials.
    EXPECT_EQ(pinyinInitialsOf(QStringLiteral("全棉府绸")), QStringLiteral("QMFC"));
    if (GetParam() != DbEngine::SQLite)
        return; // the SQL function is the embedded engine's; servers get initials from the module
    // Through the SQL function, letters and digits that are not Chinese pass through as they are,
    // after the initials. A null argument gives null, not an empty string.
    EXPECT_EQ(
        scalar(connection(), QStringLiteral("select getPinYin(?)"), {QStringLiteral("长绒棉CP12")})
            .toString(),
        QStringLiteral("CRMCP12"));
    EXPECT_TRUE(scalar(connection(), QStringLiteral("select getPinYin(null)")).isNull());
}

// Each fixture runs once for each engine.
VORN_ON_EVERY_ENGINE(ServerTest);
VORN_ON_EVERY_ENGINE(ProductSelectionTest);
VORN_ON_EVERY_ENGINE(SampleTakingTest);

// ---------------------------------------------------------------- SQL Server

// No SQL Server runs here: the statements are checked as far as they get before the open.
TEST(SqlServerServerTest, ProceduresAreCalledWithBoundArguments)
{
    // Without a connection, each procedure call builds and binds its statement and then throws
    // when it tries to open. The statement text and the bound values can still be read, which
    // shows that arguments such as the quoted prefix travel as named parameters and not inside the
    // SQL text.
    SqlServerServer server;
    Query q; // no connection: open() fails after the statement is built
    EXPECT_THROW(server.getMaxBH(q, QStringLiteral("C'P"), QStringLiteral("CP_Type"), 4, 1),
                 DbError);
    EXPECT_EQ(q.sql(), QStringLiteral("exec Get_SY_MaxBH :Prefix,:TableName,:Number,:Flag"));
    EXPECT_EQ(q.boundValue(QStringLiteral("Prefix")).toString(), QStringLiteral("C'P"));
    EXPECT_EQ(q.boundValue(QStringLiteral("Number")).toInt(), 4);

    EXPECT_THROW(server.selectProducts(q, QStringLiteral("%x%"), 2, QString()), DbError);
    EXPECT_EQ(q.sql(), QStringLiteral("exec P_Select_CP_YDang :Code,:PState,:CYType"));
    EXPECT_EQ(q.boundValue(QStringLiteral("PState")).toInt(), 2);

    EXPECT_THROW(server.selectSampleTakings(q, QStringLiteral("D1"), QString(), QString(), 3),
                 DbError);
    EXPECT_EQ(q.sql(),
              QStringLiteral("exec P_Select_Get_CP_YDang :CKID,:Begdate,:EndDate,:PState"));
    EXPECT_EQ(q.boundValue(QStringLiteral("CKID")).toString(), QStringLiteral("D1"));

    // prepareServerClock does not open the query, so nothing throws here. Only the statement it
    // leaves behind is checked.
    server.prepareServerClock(q);
    EXPECT_EQ(q.sql(), QStringLiteral("select getDate()as dt"));
}
