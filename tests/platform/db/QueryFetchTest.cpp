// A fetch reads the rows straight from the engine (SQLite's statement, PostgreSQL's result)
// into the row store. On both engines it must hand over exactly what Qt's driver reads: the
// same kinds, sizes, NULLs and values, texts of every script, numbers of every sign.
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include "DbTestHelpers.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class QueryFetchTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        connection().exec(
            QStringLiteral("create table F (ID varchar(8) primary key, Name varchar(40), "
                           "Note text, Qty integer, Big bigint, Price decimal(18,4), "
                           "Flag boolean, Made date, Stamp timestamptz)"));
        const QVariant none;
        const QList<QVariantList> rows = {
            {QStringLiteral("a"), QStringLiteral("全棉府绸 100%棉"),
             QStringLiteral("O'Neil \"x\" :Code"), 3, qint64(9007199254740993), 1.5, true,
             QDate(2026, 1, 2), QDateTime(QDate(2026, 1, 2), QTime(10, 30, 15, 250))},
            {QStringLiteral("b"), QStringLiteral(""), none, none, none, none, none, none, none},
            {QStringLiteral("c"), QStringLiteral("Crêpe – 𠀀 emoji 😀"),
             QStringLiteral("tab\there\nline"), -7, qint64(-1), -0.0001, false, QDate(1999, 12, 31),
             QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))},
            {QStringLiteral("d"), QStringLiteral("  padded  "), QStringLiteral(""), 0, 0, 0, none,
             none, QDateTime(QDate(1970, 1, 1), QTime(0, 0))},
            {QStringLiteral("e"), QStringLiteral("X1234Y"), QStringLiteral("12.50"), 2147483647,
             qint64(-9223372036854775807LL), 12345678901.2345, true, QDate(2000, 2, 29),
             QDateTime::fromMSecsSinceEpoch(1774747800123, QTimeZone::utc())},
        };
        for (const QVariantList &r : rows)
            execWith(connection(), QStringLiteral("insert into F values (?,?,?,?,?,?,?,?,?)"), r);
    }

    // What Qt's driver reads for the same statement and values, put through the store's own
    // conversions: the fetch before it read rows itself.
    RowStore throughDriver(const Query &q, const QVariantList &values)
    {
        QSqlQuery plain(connection().database());
        plain.setForwardOnly(true);
        plain.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        EXPECT_TRUE(plain.prepare(q.sql()));
        for (const QVariant &v : values)
            plain.addBindValue(v);
        EXPECT_TRUE(plain.exec());
        RowStore store(q.fields());
        while (plain.next()) {
            const int r = store.appendRow();
            for (int c = 0; c < plain.record().count(); ++c)
                store.setValue(r, c, plain.value(c));
        }
        return store;
    }

    void expectSameAsDriver(Query &q, const QVariantList &values)
    {
        const RowStore expected = throughDriver(q, values);
        ASSERT_EQ(q.recordCount(), expected.rowCount());
        for (int r = 0; r < expected.rowCount(); ++r) {
            for (int c = 0; c < expected.columnCount(); ++c) {
                SCOPED_TRACE(q.fields()[c].name.toStdString() + " row " + std::to_string(r));
                EXPECT_EQ(q.isNull(r, c), expected.isNull(r, c));
                EXPECT_EQ(q.value(r, c), expected.value(r, c));
            }
        }
    }
};

TEST_P(QueryFetchTest, ColumnsHaveTheKindsAndSizesOfTheSchema)
{
    Query q(&connection());
    q.setSql(QStringLiteral("select * from F order by ID"));
    q.open();
    struct Expected
    {
        const char *name;
        FieldType type;
        int size;
    };
    const Expected columns[] = {
        {"ID", FieldType::String, 8},      {"Name", FieldType::String, 40},
        {"Note", FieldType::String, 0},    {"Qty", FieldType::Integer, 0},
        {"Big", FieldType::Integer, 0},    {"Price", FieldType::Number, 0},
        {"Flag", FieldType::Boolean, 0},   {"Made", FieldType::Date, 0},
        {"Stamp", FieldType::DateTime, 0},
    };
    ASSERT_EQ(q.fields().size(), std::size(columns));
    for (const Expected &e : columns) {
        const int c = q.fieldIndex(QString::fromLatin1(e.name));
        ASSERT_GE(c, 0) << e.name;
        EXPECT_EQ(q.fields()[c].type, e.type) << e.name;
        EXPECT_EQ(q.fields()[c].size, e.size) << e.name;
    }
}

TEST_P(QueryFetchTest, ValuesAreTheDriversOwn)
{
    struct Case
    {
        const char *what;
        QString sql;
        QVariantList values; // in the order of the parameters
        QList<QPair<QString, QVariant>> bindings;
        int rows;
    };
    const Case cases[] = {
        {"every column, no parameter", QStringLiteral("select * from F order by ID"), {}, {}, 5},
        {"without the dates",
         QStringLiteral("select ID, Name, Note, Qty, Big, Price, Flag from F "
                        "order by ID"),
         {},
         {},
         5},
        {"a parameter used twice",
         QStringLiteral(
             "select ID, Name, Price from F where ID = :Code or Name = :Code2 order by ID"),
         {QStringLiteral("c"), QStringLiteral("X1234Y")},
         {{QStringLiteral(":Code"), QStringLiteral("c")},
          {QStringLiteral(":Code2"), QStringLiteral("X1234Y")}},
         2},
        {"a colon inside quotes is no parameter",
         QStringLiteral("select ID, ':Code' as Lit, Note from F where Note like :Pat order by ID"),
         {QStringLiteral("%:Code%")},
         {{QStringLiteral(":Pat"), QStringLiteral("%:Code%")}},
         1},
        {"a whole number bound",
         QStringLiteral("select ID, Qty from F where Qty > :Q order by ID"),
         {0},
         {{QStringLiteral(":Q"), 0}},
         2},
        {"a NULL bound matches nothing",
         QStringLiteral("select ID from F where Name = :N order by ID"),
         {QVariant()},
         {{QStringLiteral(":N"), QVariant(QMetaType::fromType<QString>())}},
         0},
        // PostgreSQL writes microseconds when it has them; the store keeps milliseconds as
        // the driver does.
        {"an instant with microseconds",
         QStringLiteral("select ID, cast('2026-03-29 01:30:00.123456+05:30' as timestamptz) "
                        "as Micro, cast('1999-12-31 23:59:59.9999+00' as timestamptz) as Round "
                        "from F order by ID"),
         {},
         {},
         5},
        {"no rows, every column", QStringLiteral("select * from F where 1 = 0"), {}, {}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Query q(&connection());
        q.setSql(k.sql);
        for (const auto &b : k.bindings)
            q.bindValue(b.first, b.second);
        q.open();
        EXPECT_EQ(q.recordCount(), k.rows);
        expectSameAsDriver(q, k.values);
        // Again on the kept statement, which SQLite then runs without the driver.
        q.open();
        EXPECT_EQ(q.recordCount(), k.rows);
        expectSameAsDriver(q, k.values);
    }
}

TEST_P(QueryFetchTest, TheKeptStatementBindsAsTheDriverDoes)
{
    // Texts are looked for in Name and Note, whole numbers in Big.
    struct Case
    {
        const char *what;
        QVariant value;
        QString expected; // the IDs found, in order
    };
    const Case cases[] = {
        {"text", QStringLiteral("全棉府绸 100%棉"), QStringLiteral("a")},
        {"an empty text is no NULL", QStringLiteral(""), QStringLiteral("b,d")},
        {"a null text is NULL", QVariant(QString()), QString()},
        {"a NUL character is dropped", QStringLiteral("X12").append(QChar(0)).append(u"34Y"),
         QStringLiteral("e")},
        {"a quote", QStringLiteral("O'Neil \"x\" :Code"), QStringLiteral("a")},
        {"no value at all", QVariant(), QString()},
        {"int", 0, QStringLiteral("d")},
        {"qint64", qint64(9007199254740993), QStringLiteral("a")},
        {"negative", -1, QStringLiteral("c")},
        {"unsigned", 0u, QStringLiteral("d")},
        {"the smallest", qint64(-9223372036854775807LL), QStringLiteral("e")},
    };
    Query texts(&connection()), numbers(&connection());
    texts.setSql(QStringLiteral("select ID from F where Name = :V or Note = :V2 order by ID"));
    numbers.setSql(QStringLiteral("select ID from F where Big = :N order by ID"));
    for (int round = 0; round < 2; ++round) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.what) + (round ? " (again)" : ""));
            const bool number = k.value.metaType().id() != QMetaType::QString && k.value.isValid();
            Query &q = number ? numbers : texts;
            q.bindValue(QStringLiteral(":N"), k.value);
            q.bindValue(QStringLiteral(":V"), k.value);
            q.bindValue(QStringLiteral(":v2"), k.value); // names in any case
            q.open();
            QStringList ids;
            for (int r = 0; r < q.recordCount(); ++r)
                ids << q.text(r, 0);
            EXPECT_EQ(ids.join(u','), k.expected);
        }
    }
    // Kinds the kept statement leaves to the driver: a real, a flag and a date.
    Query other(&connection());
    other.setSql(QStringLiteral("select ID from F where Price = :P or Made = :M order by ID"));
    for (int round = 0; round < 2; ++round) {
        other.bindValue(QStringLiteral(":P"), 1.5);
        other.bindValue(QStringLiteral(":M"), QDate(1999, 12, 31));
        other.open();
        ASSERT_EQ(other.recordCount(), 2);
        EXPECT_EQ(other.text(0, 0), QStringLiteral("a"));
        EXPECT_EQ(other.text(1, 0), QStringLiteral("c"));
    }
}

TEST_P(QueryFetchTest, TextsAndNumbersArriveIntact)
{
    Query q(&connection());
    q.setSql(QStringLiteral("select ID, Name, Note, Qty, Big, Price, Flag from F order by ID"));
    q.open();
    ASSERT_EQ(q.recordCount(), 5);
    EXPECT_EQ(q.text(0, 1), QStringLiteral("全棉府绸 100%棉"));
    EXPECT_EQ(q.text(0, 2), QStringLiteral("O'Neil \"x\" :Code"));
    EXPECT_EQ(q.value(0, 4).toLongLong(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(q.value(0, 5).toDouble(), 1.5);
    EXPECT_TRUE(q.value(0, 6).toBool());
    EXPECT_FALSE(q.isNull(1, 1)); // an empty text is not NULL
    EXPECT_EQ(q.text(1, 1), QStringLiteral(""));
    for (int c = 2; c <= 6; ++c)
        EXPECT_TRUE(q.isNull(1, c)) << c;
    EXPECT_EQ(q.text(2, 1), QStringLiteral("Crêpe – 𠀀 emoji 😀"));
    EXPECT_EQ(q.text(2, 2), QStringLiteral("tab\there\nline"));
    EXPECT_EQ(q.value(2, 3).toInt(), -7);
    EXPECT_DOUBLE_EQ(q.value(2, 5).toDouble(), -0.0001);
    EXPECT_FALSE(q.value(2, 6).toBool());
    EXPECT_EQ(q.text(3, 1), QStringLiteral("  padded  "));
    EXPECT_EQ(q.value(4, 3).toLongLong(), 2147483647LL);
    EXPECT_EQ(q.value(4, 4).toLongLong(), -9223372036854775807LL);
    EXPECT_DOUBLE_EQ(q.value(4, 5).toDouble(), 12345678901.2345);
    // A text column keeps a number-looking text as text.
    EXPECT_EQ(q.text(4, 2), QStringLiteral("12.50"));
}

TEST_P(QueryFetchTest, AFailedFetchIsReportedAndTheStatementWorksAgain)
{
    Query q(&connection());
    // Fails while the rows are made, not while the statement is prepared.
    q.setSql(QStringLiteral("select ID, 1 / (Qty - :Q) as R from F where Qty is not null "
                            "order by ID"));
    q.bindValue(QStringLiteral(":Q"), 100);
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    // On the first row, and on the second after one row has arrived.
    for (const int zeroAt : {3, -7}) {
        SCOPED_TRACE(zeroAt);
        q.bindValue(QStringLiteral(":Q"), zeroAt);
        if (isPostgres()) {
            EXPECT_THROW(q.open(), DbError); // division by zero
        } else {
            q.open(); // SQLite gives NULL for a division by zero
            EXPECT_EQ(q.recordCount(), 4);
        }
        q.bindValue(QStringLiteral(":Q"), 100);
        q.open();
        EXPECT_EQ(q.recordCount(), 4);
        EXPECT_EQ(q.text(0, 0), QStringLiteral("a"));
        // The session takes other statements.
        Query other(&connection());
        other.setSql(QStringLiteral("select count(*) as N from F"));
        other.open();
        EXPECT_EQ(other.value(0, 0).toInt(), 5);
    }
}

TEST_P(QueryFetchTest, AnEngineErrorOnTheKeptStatementIsReported)
{
    Query q(&connection());
    // The last row's Big less 1 is the smallest whole number, whose absolute value overflows
    // on both engines: the rows before it have arrived when the fetch fails.
    q.setSql(QStringLiteral("select ID, abs(Big - :Q) as A from F where Big is not null "
                            "order by ID"));
    for (const int q0 : {0, 1, 0, 1, 0}) {
        SCOPED_TRACE(q0);
        q.bindValue(QStringLiteral(":Q"), q0);
        if (q0) {
            EXPECT_THROW(q.open(), DbError);
            EXPECT_EQ(q.recordCount(), 0);
            continue;
        }
        q.open();
        ASSERT_EQ(q.recordCount(), 4);
        EXPECT_EQ(q.value(3, 1).toLongLong(), 9223372036854775807LL);
        // No read lock is left behind: the session still writes and commits.
        connection().withTransaction([&] {
            execWith(connection(), QStringLiteral("update F set Qty = Qty where ID = 'a'"));
        });
    }
}

TEST_P(QueryFetchTest, AFetchInsideATransactionSeesItsOwnRows)
{
    const auto work = [&] {
        execWith(connection(), QStringLiteral("insert into F (ID, Name) values ('z', '新')"));
        Query q(&connection());
        q.setSql(QStringLiteral("select Name from F where ID = :ID"));
        q.bindValue(QStringLiteral(":ID"), QStringLiteral("z"));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.text(0, 0), QStringLiteral("新"));
        throw DbError(QStringLiteral("roll back"));
    };
    EXPECT_THROW(connection().withTransaction(work), DbError);
    // Rolled back, and the session still fetches.
    Query q(&connection());
    q.setSql(QStringLiteral("select count(*) as N from F where ID = :ID"));
    q.bindValue(QStringLiteral(":ID"), QStringLiteral("z"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toInt(), 0);
}

// A statement that does not prepare (a table that is not there) is reported in the engine's
// own words, outside a transaction and inside one, where the failed prepare has ended the
// transaction and only its own reason tells what went wrong; the session works on after it.
TEST_P(QueryFetchTest, AStatementThatDoesNotPrepareIsReportedInItsOwnWords)
{
    const auto fetchMissing = [&] {
        Query q(&connection());
        q.setSql(QStringLiteral("select Name from NoSuchTable where ID = :ID"));
        q.bindValue(QStringLiteral(":ID"), QStringLiteral("a"));
        q.open();
    };
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        QString why;
        try {
            if (inTransaction)
                connection().withTransaction(fetchMissing);
            else
                fetchMissing();
        } catch (const DbError &e) {
            why = e.message();
        }
        EXPECT_TRUE(why.contains(QStringLiteral("nosuchtable"), Qt::CaseInsensitive))
            << why.toStdString();
        Query q(&connection());
        q.setSql(QStringLiteral("select count(*) as N from F where ID = :ID"));
        q.bindValue(QStringLiteral(":ID"), QStringLiteral("a"));
        q.open();
        EXPECT_EQ(q.value(0, 0).toInt(), 1);
    }
}

// Thousands of rows: the first arrive one way, the rest are stored on another thread while
// SQLite steps on, in batches that a long value can outgrow.
class ManyRowsFetchTest : public QueryFetchTest
{
protected:
    static constexpr int kRows = 6000;

    void SetUp() override
    {
        QueryFetchTest::SetUp();
        if (IsSkipped())
            return;
        const bool pg = isPostgres();
        connection().exec(QStringLiteral("create table G (ID integer primary key, Name "
                                         "varchar(40), Note text, Qty integer, Big bigint, "
                                         "Price decimal(18,4), Made date, Stamp timestamp, Pic %1)")
                              .arg(pg ? QStringLiteral("bytea") : QStringLiteral("blob")));
        const QString day =
            pg ? QStringLiteral("date '2026-01-02'") : QStringLiteral("'2026-01-02'");
        const QString stamp = pg ? QStringLiteral("timestamp '2026-01-02 10:30:15'")
                                 : QStringLiteral("'2026-01-02 10:30:15'");
        connection().exec(
            QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into G (ID, Name, Note, Qty, Big, Price, Made, Stamp) select i, case when "
                "i % 7 = 0 then null else '全棉 ' || i end, "
                "case when i % 11 = 0 then '' when i % 13 = 0 then null else 'Crêpe ' || i end, "
                "case when i % 5 = 0 then null else i * 3 - 9000 end, cast(i as bigint) * "
                "1000000007, "
                "i * 1.25, case when i % 3 = 0 then %2 end, case when i % 4 = 0 then %3 end "
                "from n")
                .arg(kRows)
                .arg(day, stamp));
        // A value larger than a batch, and bytes.
        QString longText;
        for (int i = 0; i < 40000; ++i)
            longText += QStringLiteral("棉麻 %1 ").arg(i % 10);
        execWith(connection(), QStringLiteral("update G set Note = ? where ID = 4500"), {longText});
        execWith(connection(), QStringLiteral("update G set Pic = ? where ID in (3000, 5999)"),
                 {QByteArray("\x00\xff\x01 pic", 7)});
        execWith(connection(), QStringLiteral("update G set Pic = ? where ID = 5998"),
                 {QByteArray("")});
    }
};

TEST_P(ManyRowsFetchTest, EveryRowIsTheDriversOwn)
{
    Query q(&connection());
    q.setSql(QStringLiteral("select * from G where ID > :From order by ID"));
    for (const int from : {0, 0, 2047, kRows - 2049}) {
        SCOPED_TRACE(from);
        q.bindValue(QStringLiteral(":From"), from);
        q.open();
        ASSERT_EQ(q.recordCount(), kRows - from);
        expectSameAsDriver(q, {from});
        EXPECT_EQ(q.text(4500 - from - 1, 2).size(), 200000);
    }
}

TEST_P(ManyRowsFetchTest, AFailureLateInTheRowsIsReported)
{
    // The last row's Big less 1 overflows abs() on both engines: SQLite fails on its last step.
    execWith(connection(),
             QStringLiteral("update G set Big = -9223372036854775807 where ID = %1").arg(kRows));
    Query q(&connection());
    q.setSql(QStringLiteral("select ID, Name, abs(Big - :Q) as A from G order by ID"));
    for (const int q0 : {1, 0, 1, 0}) {
        SCOPED_TRACE(q0);
        q.bindValue(QStringLiteral(":Q"), q0);
        if (q0) {
            EXPECT_THROW(q.open(), DbError);
            EXPECT_EQ(q.recordCount(), 0);
        } else {
            q.open();
            ASSERT_EQ(q.recordCount(), kRows);
            EXPECT_EQ(q.text(kRows - 3, 1), QStringLiteral("全棉 %1").arg(kRows - 2));
        }
    }
    if (isPostgres())
        return; // its columns take no text where a number belongs
    // A value the store refuses, far into the rows: SQLite keeps text in an integer column.
    connection().exec(QStringLiteral("update G set Qty = 'abc' where ID = 5000"));
    Query qty(&connection());
    qty.setSql(QStringLiteral("select ID, Qty from G order by ID"));
    for (int round = 0; round < 2; ++round) {
        try {
            qty.open();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'abc' 不是有效的整数（字段 Qty）"));
        }
        EXPECT_EQ(qty.recordCount(), 0);
    }
    connection().exec(QStringLiteral("update G set Qty = 1 where ID = 5000"));
    qty.open();
    EXPECT_EQ(qty.recordCount(), kRows);
    connection().withTransaction(
        [&] { execWith(connection(), QStringLiteral("update G set Qty = 2 where ID = 1")); });
}

TEST_P(ManyRowsFetchTest, AServersRowsAreShownInPortionsWhileTheRestIsComing)
{
    struct Portion
    {
        int rows, count;
        bool open;
        QString firstName, lastName;
    };
    Query q(&connection());
    q.setSql(QStringLiteral("select ID, Name, abs(Big - :Q) as A from G order by ID"));
    QList<Portion> portions;
    q.setPortionHandler([&](int rows) {
        portions.append({rows, q.recordCount(), q.isOpen(), q.text(0, 1), q.text(rows - 1, 1)});
    });
    q.bindValue(QStringLiteral(":Q"), 0);
    q.open();
    ASSERT_EQ(q.recordCount(), kRows);
    expectSameAsDriver(q, {0});
    if (!isPostgres()) {
        EXPECT_TRUE(portions.isEmpty()) << "SQLite reads its own file";
        return;
    }
    ASSERT_FALSE(portions.isEmpty());
    EXPECT_EQ(portions.first().rows, 200) << "the first portion comes at once";
    int before = 0;
    for (const Portion &p : portions) {
        SCOPED_TRACE(p.rows);
        EXPECT_GT(p.rows, before);
        EXPECT_LT(p.rows, kRows);
        EXPECT_TRUE(p.open);
        EXPECT_EQ(p.count, p.rows) << "the query is open on the rows so far";
        EXPECT_EQ(p.firstName, q.text(0, 1));
        EXPECT_EQ(p.lastName, q.text(p.rows - 1, 1));
        before = p.rows;
    }

    // A fetch that fails after a portion was shown leaves nothing of it.
    execWith(connection(),
             QStringLiteral("update G set Big = -9223372036854775807 where ID = %1").arg(kRows));
    portions.clear();
    // Sorted first, so that the server sends rows before it reaches the last one.
    Query late(&connection());
    late.setSql(QStringLiteral("select ID, abs(Big - 1) as A from (select * from G order by ID "
                               "limit 100000000) S"));
    late.setPortionHandler([&](int rows) { portions.append({rows, 0, true, {}, {}}); });
    EXPECT_THROW(late.open(), DbError);
    EXPECT_FALSE(portions.isEmpty());
    EXPECT_FALSE(late.isOpen());
    EXPECT_EQ(late.recordCount(), 0);
    // Nor does a handler's own failure: it is reported once the rows have been read.
    q.bindValue(QStringLiteral(":Q"), 0);
    q.setPortionHandler([](int) { throw DbError(QStringLiteral("shown wrongly")); });
    try {
        q.open();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("shown wrongly"));
    }
    EXPECT_FALSE(q.isOpen());
    q.setPortionHandler({});
    q.open();
    EXPECT_EQ(q.recordCount(), kRows);
}

VORN_ON_EVERY_ENGINE(QueryFetchTest);
VORN_ON_EVERY_ENGINE(ManyRowsFetchTest);

} // namespace
