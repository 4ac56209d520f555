// Writing a working row back into a table row: which grid columns are copied, and how empty
// values are written.
#include "common/CopyRow.h"
#include "UiStandIns.h"
#include "common/CopyColumns.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"

#include "ScratchDatabase.h"
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Each test has a table L in a scratch database, a one-row working copy cds read from literal
// values, a grid over cds with five tagged columns, and a new row K1 appended to L waiting to be
// copied into.
class CopyRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.ok());
        conn.exec(QStringLiteral("create table L (ID varchar(10) primary key, Note varchar(20), "
                                 "CIF DECIMAL(18,4), Rate DECIMAL(18,4), Hidden varchar(20), "
                                 "Other varchar(20))"));
        // The working row: a blank note, an empty CIF and rate, a hidden column with a value.
        source.setSql(QStringLiteral("select '   ' as Note, NULL as CIF, NULL as Rate, "
                                     "'kept' as Hidden, 'x' as Other, 'nope' as Missing"));
        source.open();
        CreateWorkingDataset(source, cds);
        FillWorkingDataset(source, cds);

        grid.setDataSet(&cds);
        const auto add = [&](const char *name, const char *field, int tag) {
            GridColumn *c = grid.addColumn(QString::fromLatin1(name), QString::fromLatin1(field));
            c->setTag(tag);
            return c;
        };
        add("cNote", "Note", 3);
        // The group footer format "0" marks CIF to be written as 0 when empty under the zero rule.
        add("cCIF", "CIF", 3)->setGroupFooterFormat(QStringLiteral("0")); // zero when empty
        add("cRate", "Rate", 3);
        add("cHidden", "Hidden", 3)->setVisible(false);
        // Tag 1 differs from the tag 3 every copy below asks for, so Other is always stored NULL.
        add("cOther", "Other", 1); // another tag: never copied

        // The never-true condition opens L's columns with no rows, so the appended row is the only
        // one.
        dest.setSql(QStringLiteral("select * from L where 1<>1"));
        dest.open();
        dest.append();
        dest.setFieldValue(u"ID", QStringLiteral("K1"));
    }

    QStringList stored()
    {
        // Posting inserts K1; the five columns are then read back, with a null shown as the text
        // "NULL".
        dest.post();
        Query q(&conn);
        q.setSql(QStringLiteral("select Note, CIF, Rate, Hidden, Other from L where ID='K1'"));
        q.open();
        QStringList out;
        for (int c = 0; c < 5; ++c)
            out << (q.isNull(0, c) ? QStringLiteral("NULL") : q.text(0, c));
        return out;
    }

    test::ScratchDatabase scratch;
    Connection &conn = scratch.connection();
    Query source{&conn};
    Query dest{&conn};
    WorkingDataset cds;
    DataGrid grid;
    test::MessageRecorder messages;
};

TEST_F(CopyRowTest, CopiesVisibleTaggedColumnsEmptyAsNull)
{
    // The blank note counts as empty and is written as NULL; the hidden column and the tag-1
    // column are not copied, so they too stay NULL.
    EXPECT_FALSE(CopyRowToTable(dest, copyColumnsOf(grid), cds, QStringLiteral("L"), 3).failed());
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                           QStringLiteral("NULL"), QStringLiteral("NULL")}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(CopyRowTest, ZeroRuleWritesHiddenColumnsAndZeroForMarkedOnes)
{
    // The zero rule copies the hidden column ("kept") and writes 0 for the marked empty CIF, while
    // the unmarked empty Rate still becomes NULL.
    EXPECT_FALSE(
        CopyRowToTableZero(dest, copyColumnsOf(grid), cds, QStringLiteral("L"), 3).failed());
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("NULL"),
                           QStringLiteral("kept"), QStringLiteral("NULL")}));
}

TEST_F(CopyRowTest, ValuesKeepTheirKind)
{
    cds.setFieldValue(u"Note", QStringLiteral("O'Neil 备注"));
    cds.setFieldValue(u"CIF", 1.25);
    // The text "6.5" lands in a DECIMAL column and reads back as 6.5, just as the number 1.25
    // does.
    cds.setFieldValue(u"Rate", QStringLiteral("6.5"));
    EXPECT_FALSE(
        CopyRowToTableZero(dest, copyColumnsOf(grid), cds, QStringLiteral("L"), 3).failed());
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("O'Neil 备注"), QStringLiteral("1.25"),
                           QStringLiteral("6.5"), QStringLiteral("kept"), QStringLiteral("NULL")}));
}

TEST_F(CopyRowTest, AFieldTheTableLacksIsReportedAndWhatWasCopiedStays)
{
    cds.setFieldValue(u"Note", QStringLiteral("first"));
    // Tagged 3 like the copied columns, but L has no Missing column, so the copy cannot set it.
    grid.addColumn(QStringLiteral("cMissing"), QStringLiteral("Missing"))->setTag(3);
    const StoreFailure failure =
        CopyRowToTable(dest, copyColumnsOf(grid), cds, QStringLiteral("L"), 3);
    EXPECT_EQ(failure.kind, StoreFailure::Kind::CopyBack);
    EXPECT_EQ(failure.words, QStringLiteral("设置Cds保存信息失败!"));
    // What went wrong goes up with it, for the message's details.
    EXPECT_TRUE(failure.detail.contains(QStringLiteral("Missing"))) << failure.detail.toStdString();
    // The copy runs inside a save's transaction: the window tells it once that has ended.
    EXPECT_TRUE(messages.empty());
    // The note copied before the failing column stays in the row and is inserted when it is
    // posted.
    EXPECT_EQ(stored()[0], QStringLiteral("first"));
}

} // namespace
