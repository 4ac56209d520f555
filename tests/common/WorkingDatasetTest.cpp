/*
 * Tests how a working dataset is built from a query and then used. CreateWorkingDataset copies the
 * query's columns and adds four extra ones (Sflag, Sindex, Ssel, SDefNote); FillWorkingDataset
 * then copies the query's rows into it. After that the copy can be edited, appended to and deleted
 * from, and none of those changes reach the query or other copies. Each test fills table P in a
 * fresh scratch database and opens its queries through the fixture.
 */
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include "ScratchDatabase.h"
#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

class WorkingDatasetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.ok());
        // Name is TEXT with no declared width, which the empty-result test expects to come out as
        // size 1.
        conn.exec(QStringLiteral("create table P (ID varchar(10) primary key, Name TEXT, "
                                 "Qty DECIMAL(18,4), Made DATE)"));
        // A2 holds NULLs to test NULL copying, and A3 holds an escaped quote.
        conn.exec(QStringLiteral("insert into P values ('A1','全棉府绸',1.5,'2026-01-02'),"
                                 "('A2','涤棉',NULL,NULL),('A3','O''Neil',3,'2026-03-04')"));
    }

    Query *openQuery(const QString &sql)
    {
        // The query is given owner as its parent instead of being deleted by the test.
        auto *q = new Query(&conn, &owner);
        q->setSql(sql);
        q->open();
        return q;
    }

    test::ScratchDatabase scratch;
    // This reference is bound from scratch, so scratch must be declared above it.
    Connection &conn = scratch.connection();
    // Members are destroyed in reverse order, so owner and its queries go before the scratch
    // database.
    QObject owner;
};

TEST_F(WorkingDatasetTest, EmptyResultKeepsEveryColumnAndTheExtras)
{
    Query *q = openQuery(QStringLiteral("select * from P where 1<>1"));
    WorkingDataset cds;
    // In Fatal mode the tester aborts the test on any breach of the model contract made by the
    // calls that follow.
    QAbstractItemModelTester tester(&cds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    CreateWorkingDataset(*q, cds);
    FillWorkingDataset(*q, cds);
    QStringList names;
    for (const FieldDef &f : cds.fields())
        names << f.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("ID"), QStringLiteral("Name"),
                                  QStringLiteral("Qty"), QStringLiteral("Made"),
                                  QStringLiteral("Sflag"), QStringLiteral("Sindex"),
                                  QStringLiteral("Ssel"), QStringLiteral("SDefNote")}));
    EXPECT_EQ(cds.recordCount(), 0);
    EXPECT_EQ(cds.columnCount(), 8);
    // A text column the engine gives no width gets width 1; declared widths are kept.
    EXPECT_EQ(cds.fields()[cds.fieldIndex(u"Name")].size, 1);
    EXPECT_EQ(cds.fields()[cds.fieldIndex(u"ID")].size, 10);
    EXPECT_EQ(cds.fields()[cds.fieldIndex(u"Qty")].type, FieldType::Number);
    EXPECT_EQ(cds.fields()[cds.fieldIndex(u"Made")].type, FieldType::Date);
}

TEST_F(WorkingDatasetTest, RebuildNumbersRowsInQueryOrderAndClearsTicks)
{
    Query *q = openQuery(QStringLiteral("select * from P order by ID desc"));
    WorkingDataset cds;
    QAbstractItemModelTester tester(&cds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    CreateWorkingDataset(*q, cds);
    FillWorkingDataset(*q, cds);
    // A tick is set on row 1 so that the second rebuild can be seen to clear it.
    cds.setRecNo(1);
    cds.setFieldValue(u"SSel", true); // names without regard to case

    // A second rebuild from the same query starts over.
    CreateWorkingDataset(*q, cds);
    FillWorkingDataset(*q, cds);
    ASSERT_EQ(cds.recordCount(), 3);
    EXPECT_EQ(cds.recNo(), 0);
    EXPECT_TRUE(q->eof()); // the copy walks the query past its last row
    const QStringList ids{QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")};
    for (int r = 0; r < 3; ++r) {
        cds.setRecNo(r);
        EXPECT_EQ(cds.fieldText(u"ID"), ids[r]);
        EXPECT_EQ(cds.fieldValue(u"Sindex").toInt(), r + 1);
        EXPECT_EQ(cds.fieldText(u"Sflag"), QStringLiteral("1"));
        EXPECT_FALSE(cds.fieldValue(u"Ssel").toBool());
        EXPECT_TRUE(cds.fieldText(u"SDefNote").isEmpty());
    }
    cds.setRecNo(1);
    EXPECT_TRUE(cds.fieldIsNull(u"Qty")); // NULL copied as NULL
    cds.setRecNo(2);
    EXPECT_EQ(cds.fieldValue(u"Made").toDate(), QDate(2026, 1, 2));
    EXPECT_DOUBLE_EQ(cds.fieldValue(u"Qty").toDouble(), 1.5);
}

TEST_F(WorkingDatasetTest, RebuildFromAFilteredQueryTakesItsVisibleRowsOnly)
{
    Query *q = openQuery(QStringLiteral("select * from P order by ID"));
    // The filter keeps A1 and A2, which both contain 棉, and hides A3.
    q->setFilter(QStringLiteral("Name like '%棉%'"));
    q->setFiltered(true);
    WorkingDataset cds;
    CreateWorkingDataset(*q, cds);
    FillWorkingDataset(*q, cds);
    ASSERT_EQ(cds.recordCount(), 2);
    cds.setRecNo(1);
    EXPECT_EQ(cds.fieldText(u"ID"), QStringLiteral("A2"));
    // Sindex counts only the visible rows, so A2 is numbered 2.
    EXPECT_EQ(cds.fieldValue(u"Sindex").toInt(), 2);
}

TEST_F(WorkingDatasetTest, RebuildSwitchesTheDatasetsOwnFilterOff)
{
    Query *q = openQuery(QStringLiteral("select * from P order by ID"));
    WorkingDataset cds;
    CreateWorkingDataset(*q, cds);
    FillWorkingDataset(*q, cds);
    cds.setFilter(QStringLiteral("ID='A1'"));
    cds.setFiltered(true);
    ASSERT_EQ(cds.recordCount(), 1);
    // Reopening puts the query back at its first row, and FillWorkingDataset runs again without
    // CreateWorkingDataset.
    q->open();
    FillWorkingDataset(*q, cds);
    EXPECT_FALSE(cds.filtered());
    // Filling again adds the query's three rows to the three already there: 3 + 3 = 6.
    EXPECT_EQ(cds.recordCount(), 6); // its three rows, no longer hidden, and three more
}

TEST_F(WorkingDatasetTest, EditingARowLeavesTheQueryAndOtherCopiesAlone)
{
    Query *q = openQuery(QStringLiteral("select * from P order by ID"));
    WorkingDataset a, b;
    QAbstractItemModelTester tester(&a, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (WorkingDataset *cds : {&a, &b}) {
        // A previous copy leaves the query at eof, so it is rewound before each copy.
        q->first();
        CreateWorkingDataset(*q, *cds);
        FillWorkingDataset(*q, *cds);
    }
    a.setRecNo(0);
    a.setFieldValue(u"Name", QStringLiteral("新名"));
    // Text written to the number column is converted, so 7.25 reads back as a double.
    a.setFieldValue(u"Qty", QStringLiteral("7.25")); // text typed into a number column
    EXPECT_EQ(a.fieldText(u"Name"), QStringLiteral("新名"));
    EXPECT_DOUBLE_EQ(a.fieldValue(u"Qty").toDouble(), 7.25);
    b.setRecNo(0);
    EXPECT_EQ(b.fieldText(u"Name"), QStringLiteral("全棉府绸"));
    q->first();
    EXPECT_EQ(q->fieldText(u"Name"), QStringLiteral("全棉府绸"));
    // Text that cannot be read as a number throws DbError instead of being stored.
    EXPECT_THROW(a.setFieldValue(u"Qty", QStringLiteral("abc")), DbError);
    EXPECT_THROW(a.fieldValue(u"NoSuchField"), DbError);
}

TEST_F(WorkingDatasetTest, AppendCancelAndDelete)
{
    Query *q = openQuery(QStringLiteral("select * from P order by ID"));
    WorkingDataset cds;
    QAbstractItemModelTester tester(&cds, QAbstractItemModelTester::FailureReportingMode::Fatal);
    CreateWorkingDataset(*q, cds);
    FillWorkingDataset(*q, cds);

    cds.append();
    EXPECT_EQ(cds.recordCount(), 4);
    // The appended row goes at the end, after rows 0 to 2, and becomes current.
    EXPECT_EQ(cds.recNo(), 3);
    EXPECT_TRUE(cds.fieldIsNull(u"ID"));
    EXPECT_TRUE(cds.fieldIsNull(u"Ssel"));
    cds.cancel(); // an appended row that was never posted goes away
    EXPECT_EQ(cds.recordCount(), 3);

    for (int i = 0; i < 6; ++i) {
        cds.append();
        cds.post();
    }
    // Six posted appends on top of the three loaded rows: 3 + 6 = 9.
    EXPECT_EQ(cds.recordCount(), 9);
    cds.setRecNo(1);
    // Deleting row 1 (A2) moves A3 up to row 1 and leaves the cursor there.
    cds.deleteRow();
    EXPECT_EQ(cds.recordCount(), 8);
    EXPECT_EQ(cds.recNo(), 1);
    EXPECT_EQ(cds.fieldText(u"ID"), QStringLiteral("A3"));
    // A3 keeps the load number 3 it was given when it was third.
    EXPECT_EQ(cds.fieldValue(u"Sindex").toInt(), 3); // load numbers stay with their rows
    // locate finds A1 and moves the cursor to row 0.
    EXPECT_TRUE(cds.locate(u"ID", QStringLiteral("A1")));
    EXPECT_EQ(cds.recNo(), 0);
}

} // namespace
