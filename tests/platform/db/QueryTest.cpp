// The query over a real SQLite file: kinds of values as fetched, statements used again with
// other values, rows posted back by primary key.
#include "platform/db/Query.h"
#include "QtPrinters.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include "ScratchDatabase.h"
#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Each test starts from table T with three rows: a has a value in every column, b has an empty
// Name, NULLs elsewhere and Flag 0, and c has an escaped apostrophe, a negative Qty, an empty blob
// and a NULL Flag.
class QueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.ok());
        conn.exec(QStringLiteral(
            "create table T (ID varchar(8) primary key, Name TEXT, Qty INTEGER, "
            "Price DECIMAL(18,4), Made DATE, Stamp DATETIME, Pic BLOB, Flag BOOLEAN)"));
        // Row c writes its Stamp with a space and no milliseconds while row a uses the T form with
        // milliseconds; both are expected to come back as the same kind of date-time.
        conn.exec(QStringLiteral(
            "insert into T values ('a','全棉',3,1.5,'2026-01-02','2026-01-02T10:30:00.000',"
            "x'FFD8',1),('b','',NULL,NULL,NULL,NULL,NULL,0),('c','O''Neil',-7,2,'2026-12-31',"
            "'2026-12-31 23:59:59',x'',NULL)"));
    }

    test::ScratchDatabase scratch;
    // Declared after scratch so that scratch is built first; the reference is taken from it when
    // the fixture is constructed.
    Connection &conn = scratch.connection();
};

TEST_F(QueryTest, ValuesArriveWithTheKindTheSchemaDeclares)
{
    Query q(&conn);
    // The tester watches every signal the query emits as a model during open and next, and Fatal
    // makes any inconsistency end the test at once.
    QAbstractItemModelTester tester(&q, QAbstractItemModelTester::FailureReportingMode::Fatal);
    q.setSql(QStringLiteral("select * from T order by ID"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    const FieldList &f = q.fields();
    // The lower-case name and upper-case QTY show that field lookup ignores letter case.
    EXPECT_EQ(f[q.fieldIndex(u"name")].type, FieldType::String);
    EXPECT_EQ(f[q.fieldIndex(u"QTY")].type, FieldType::Integer);
    EXPECT_EQ(f[q.fieldIndex(u"Price")].type, FieldType::Number);
    EXPECT_EQ(f[q.fieldIndex(u"Made")].type, FieldType::Date);
    EXPECT_EQ(f[q.fieldIndex(u"Stamp")].type, FieldType::DateTime);
    EXPECT_EQ(f[q.fieldIndex(u"Pic")].type, FieldType::Bytes);
    // The size 8 comes from the varchar(8) declaration of ID.
    EXPECT_EQ(f[q.fieldIndex(u"ID")].size, 8);

    EXPECT_EQ(q.fieldText(u"Name"), QStringLiteral("全棉"));
    EXPECT_EQ(q.fieldValue(u"Qty").toInt(), 3);
    EXPECT_DOUBLE_EQ(q.fieldValue(u"Price").toDouble(), 1.5);
    EXPECT_EQ(q.fieldValue(u"Made").toDate(), QDate(2026, 1, 2));
    EXPECT_EQ(q.fieldValue(u"Stamp").toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(10, 30)));
    EXPECT_EQ(q.fieldValue(u"Pic").toByteArray(), QByteArray("\xFF\xD8"));
    EXPECT_TRUE(q.fieldValue(u"Flag").toBool());
    q.next();
    // Row b stored '' for Name, so it reads as empty text; the following columns were inserted as
    // NULL.
    EXPECT_FALSE(q.fieldIsNull(u"Name")); // an empty text is not NULL
    EXPECT_TRUE(q.fieldIsNull(u"Qty"));
    EXPECT_TRUE(q.fieldIsNull(u"Made"));
    EXPECT_TRUE(q.fieldIsNull(u"Pic"));
    q.next();
    EXPECT_EQ(q.fieldText(u"Name"), QStringLiteral("O'Neil"));
    EXPECT_EQ(q.fieldValue(u"Stamp").toDateTime(),
              QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    // Row c inserted NULL into Flag, so the boolean column also reports NULL.
    EXPECT_TRUE(q.fieldIsNull(u"Flag"));
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST_F(QueryTest, TextWhereANumberBelongsIsAnError)
{
    // SQLite stores the text 'abc' in the DECIMAL column without complaint, so the failure only
    // appears when the query fetches it as a Number.
    conn.exec(QStringLiteral("insert into T (ID, Price) values ('z', 'abc')"));
    Query q(&conn);
    q.setSql(QStringLiteral("select Price from T where ID='z'"));
    EXPECT_THROW(q.open(), DbError);
}

TEST_F(QueryTest, AStatementUsedAgainTakesItsNewValues)
{
    Query first(&conn), second(&conn);
    for (Query *q : {&first, &second})
        q->setSql(QStringLiteral("select ID from T where Qty > :Min order by ID"));
    // Qty > 0 matches only row a (3); with -100 rows a and c match, and b is left out because NULL
    // never compares greater.
    first.bindValue(QStringLiteral(":Min"), 0);
    first.open();
    // The name is given here without its colon, and it is expected to bind the same parameter as
    // ":Min".
    second.bindValue(QStringLiteral("Min"), -100);
    second.open();
    EXPECT_EQ(first.recordCount(), 1);
    EXPECT_EQ(second.recordCount(), 2);
    // Binding a new value and opening again must run the statement with -100, giving 2 rows rather
    // than the earlier 1.
    first.bindValue(QStringLiteral(":Min"), -100);
    first.open();
    EXPECT_EQ(first.recordCount(), 2);

    // A statement that fails is prepared afresh next time.
    conn.exec(QStringLiteral("alter table T rename to T_old"));
    // With T renamed the open fails; after the rename back the same query opens again and finds
    // its 2 rows.
    EXPECT_THROW(first.open(), DbError);
    conn.exec(QStringLiteral("alter table T_old rename to T"));
    first.open();
    EXPECT_EQ(first.recordCount(), 2);
    // Statements left prepared hold no lock: the table can be dropped.
    EXPECT_NO_THROW(conn.exec(QStringLiteral("drop table T")));
}

TEST_F(QueryTest, AppendEditAndDeleteWriteThroughThePrimaryKey)
{
    Query q(&conn);
    // Binding 'a' selects exactly row a, so edit changes that row and append adds row n beside it.
    q.setSql(QStringLiteral("select * from T where ID=:ID"));
    q.bindValue(QStringLiteral(":ID"), QStringLiteral("a"));
    q.open();
    q.edit();
    q.setFieldValue(u"Name", QStringLiteral("O'Neil 府绸"));
    // Price is given as text and is expected to read back from the table as the number 9.25.
    q.setFieldValue(u"Price", QStringLiteral("9.25"));
    q.post();
    q.append();
    q.setFieldValue(u"ID", QStringLiteral("n"));
    q.setFieldValue(u"Made", QDate(2026, 5, 6));
    q.post();

    Query check(&conn);
    check.setSql(
        QStringLiteral("select ID, Name, Price, Made from T where ID in ('a','n') order by ID"));
    check.open();
    EXPECT_EQ(check.fieldText(u"Name"), QStringLiteral("O'Neil 府绸"));
    EXPECT_DOUBLE_EQ(check.fieldValue(u"Price").toDouble(), 9.25);
    check.next();
    EXPECT_EQ(check.fieldValue(u"Made").toDate(), QDate(2026, 5, 6));

    // first returns to row a, and deleting it leaves only n among the rows check selects.
    q.first();
    q.deleteRow();
    check.open();
    EXPECT_EQ(check.recordCount(), 1);
    EXPECT_EQ(check.fieldText(u"ID"), QStringLiteral("n"));
}

} // namespace

TEST_F(QueryTest, ASuspendedDisplayIsResumedWithOneResetHoweverTheScopeIsLeft)
{
    Query q(&conn);
    q.setSql(QStringLiteral("select * from T order by ID"));
    q.open();
    int resets = 0;
    // Counts model resets so each case can check that exactly one is emitted.
    QObject::connect(&q, &QAbstractItemModel::modelReset, [&] { ++resets; });
    const struct
    {
        const char *name;
        bool fails;
    } cases[] = {{"a fetch that succeeds", false}, {"a fetch that fails", true}};
    for (const auto &c : cases) {
        resets = 0;
        try {
            const DisplaySuspension outer(q);
            // Two nested suspensions must still produce a single reset, emitted only when the
            // outer one ends.
            const DisplaySuspension inner(q); // nested: still one reset, at the end
            q.close();
            q.setSql(c.fails ? QStringLiteral("select * from NoSuchTable")
                             : QStringLiteral("select * from T order by ID"));
            // For the failing case this throws while both suspensions are live; their destructors
            // still have to end the suspension.
            q.open();
            EXPECT_TRUE(q.updating()) << c.name;
        } catch (const DbError &) {
            EXPECT_TRUE(c.fails) << c.name;
        }
        EXPECT_FALSE(q.updating()) << c.name << ": the views are not left frozen";
        EXPECT_EQ(resets, 1) << c.name;
    }
}
