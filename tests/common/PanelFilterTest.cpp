/*
 * Checks how a panel of input widgets becomes a filter text, and how that text narrows a real
 * query. BuildPanelFilter runs over panels built from Box lists. Each result is compared with the
 * expected text and then compiled against string fields named after the boxes. ApplyDatasetFilter
 * runs on a Query over a table in a SQLite file, checking which rows remain, how many model resets
 * happen, that a refetch keeps the filter, and that a rejected filter leaves the query unfiltered.
 * One test chains all of it: panel filter, query filter, then the working dataset built and filled
 * from the query.
 */
#include "common/PanelFilter.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/Query.h"

#include "ScratchDatabase.h"
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;

namespace {

// ---------------------------------------------------------------------------------------------
// BuildPanelFilter over real widgets

enum class Kind { Edit, Combo, Label, Date, Untagged };

// One child widget of a test panel. name becomes both the object name and the field name; tag goes
// into the "tag" property.
struct Box
{
    Kind kind;
    const char *name;
    int tag;
    const char16_t *text;
};

struct PanelCase
{
    const char *what;
    std::vector<Box> boxes;
    const char16_t *filter;
};

// Lets gtest print a case's description when a parameterized test fails.
std::ostream &operator<<(std::ostream &os, const PanelCase &c)
{
    return os << c.what;
}

// Builds the panel the way a window's form does: labels and boxes as children, in order.
std::unique_ptr<QWidget> makePanel(const std::vector<Box> &boxes)
{
    auto panel = std::make_unique<QWidget>();
    panel->setObjectName(QStringLiteral("Panel1"));
    for (const Box &b : boxes) {
        QWidget *w = nullptr;
        const QString text = QString::fromUtf16(b.text);
        switch (b.kind) {
        case Kind::Edit:
        case Kind::Untagged:
            w = new QLineEdit(text, panel.get());
            break;
        // The case's text is the second item and is made current, so the combo's current text is
        // that text.
        case Kind::Combo: {
            auto *combo = new QComboBox(panel.get());
            combo->addItems({QStringLiteral("其他"), text});
            combo->setCurrentIndex(1);
            w = combo;
            break;
        }
        case Kind::Label:
            w = new QLabel(text, panel.get());
            break;
        // A date picker always gets a fixed date; the case's text is not used.
        case Kind::Date: {
            auto *date = new QDateEdit(QDate(2026, 1, 2), panel.get());
            w = date;
            break;
        }
        }
        w->setObjectName(QString::fromLatin1(b.name));
        // An untagged box has no "tag" property at all, which is different from tag 0.
        if (b.kind != Kind::Untagged)
            w->setProperty("tag", b.tag);
    }
    return panel;
}

class PanelFilterBuild : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P(PanelFilterBuild, GivesThisFilterText)
{
    const PanelCase &c = GetParam();
    const auto panel = makePanel(c.boxes);
    // Seeded with leftover text, so the expected result shows the output is replaced, not appended
    // to.
    QString filter = QStringLiteral("left over from the last call");
    // With the arguments 1 and 2, the cases show tag 1 boxes giving equality clauses and tag 2
    // boxes giving like clauses; other tags are skipped.
    BuildPanelFilter(panel.get(), 1, 2, filter);
    EXPECT_EQ(filter, QString::fromUtf16(c.filter));

    // What the panel builds must be accepted by the query's filter.
    if (!filter.isEmpty()) {
        // Every box becomes a string field, so compileFilter knows each column the filter names.
        FieldList fields;
        for (const Box &b : c.boxes)
            fields.append({QString::fromLatin1(b.name), FieldType::String, 0});
        EXPECT_NO_THROW(compileFilter(filter, fields));
    }
}

// clang-format off
const PanelCase panelCases[] = {
    {"number box then a name box with two words",
     {{Kind::Label, "Label1", 0, u"编号"}, {Kind::Edit, "CYNO", 2, u"12"},
      {Kind::Label, "Label2", 0, u"中文名称"}, {Kind::Edit, "CYName", 2, u"棉  麻"}},
     u"CYNO like '%12%'and CYName like '%棉%'and CYName like '%麻%'"},
    {"a quote in a word is doubled", {{Kind::Edit, "Note", 2, u"O'Neil"}},
     u"Note like '%O''Neil%'"},
    {"blanks only give no clause", {{Kind::Edit, "CYNO", 2, u"   "}, {Kind::Edit, "CYName", 2, u"布"}},
     u"CYName like '%布%'"},
    {"all boxes empty give an empty filter",
     {{Kind::Edit, "CYNO", 2, u""}, {Kind::Edit, "CYName", 2, u" "}}, u""},
    {"runs of blanks around and between words",
     {{Kind::Edit, "CYName", 2, u"  棉   麻  布 "}},
     u"CYName like '%棉%'and CYName like '%麻%'and CYName like '%布%'"},
    {"a full-width blank separates words too", {{Kind::Edit, "CYName", 2, u"棉\u3000麻"}},
     u"CYName like '%棉%'and CYName like '%麻%'"},
    {"equal tag: whole trimmed text, not split",
     {{Kind::Edit, "CYID", 1, u" A 1 "}, {Kind::Edit, "KHName", 1, u"O'Neil"}},
     u"CYID='A 1'and KHName='O''Neil'"},
    {"tags 0 and 3 and no tag take no part",
     {{Kind::Edit, "CYID", 3, u"X1"}, {Kind::Edit, "Edit1", 0, u"5"},
      {Kind::Untagged, "Edit2", 0, u"7"}, {Kind::Edit, "CYNO", 2, u"12"}},
     u"CYNO like '%12%'"},
    {"drop-down list: its whole text is one clause",
     {{Kind::Combo, "CYType", 2, u" 全棉 府绸 "}, {Kind::Combo, "KCUnit", 1, u"米"}},
     u"CYType like '%全棉 府绸%'and KCUnit='米'"},
    {"labels and date pickers are skipped",
     {{Kind::Label, "CYNO", 2, u"12"}, {Kind::Date, "Made", 2, u""},
      {Kind::Edit, "CYName", 2, u"棉"}},
     u"CYName like '%棉%'"},
    // A typed "_" is that character (in brackets, which the filter reads as itself); a typed
    // "%" stays the wildcard.
    {"an underscore typed is the character itself", {{Kind::Edit, "CYNO", 2, u"a_b [x"}},
     u"CYNO like '%a[_]b%'and CYNO like '%[[]x%'"},
    {"a percent sign typed is the wildcard", {{Kind::Edit, "CYNO", 2, u"CP%01"}},
     u"CYNO like '%CP%01%'"},
    {"the panel's order, not the names', decides",
     {{Kind::Edit, "ZJM", 2, u"qm"}, {Kind::Edit, "CYName", 2, u"棉"}},
     u"ZJM like '%qm%'and CYName like '%棉%'"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Panels, PanelFilterBuild, ::testing::ValuesIn(panelCases));

// ---------------------------------------------------------------------------------------------
// ApplyDatasetFilter on a real query over a SQLite file

class ApplyFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Five rows; A5 is null in every column but the key. Ordering by CYID keeps ids() stable.
        ASSERT_TRUE(scratch.ok());
        conn.exec(QStringLiteral("create table CP_YDang (CYID varchar(10) primary key, "
                                 "CYNO varchar(20), CYName varchar(40), Price DECIMAL(18,4))"));
        conn.exec(QStringLiteral("insert into CP_YDang values ('A1','CP12-01','全棉府绸',12.5),"
                                 "('A2','CP120','涤棉弹力布',8),('A3','A-7','亚麻布',NULL),"
                                 "('A4','MM12','棉麻混纺',12),('A5',NULL,NULL,NULL)"));
        query.setSql(QStringLiteral("select * from CP_YDang order by CYID"));
        query.open();
    }

    // The CYIDs of the rows the query currently holds, in its row order.
    QStringList ids() const
    {
        QStringList out;
        for (int r = 0; r < query.recordCount(); ++r)
            out << query.text(r, query.fieldIndex(u"CYID"));
        return out;
    }

    // Members are built in declaration order, so the database exists before the connection
    // reference and the query that use it.
    test::ScratchDatabase scratch;
    Connection &conn = scratch.connection();
    Query query{&conn};
};

TEST_F(ApplyFilterTest, NarrowsInOneResetAndAnEmptyFilterShowsAllRowsAgain)
{
    // Fatal mode aborts on any model inconsistency during the filter changes below.
    QAbstractItemModelTester tester(&query, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&query, &QAbstractItemModel::modelReset);

    // CYNO holding 12 and CYName holding 棉 keeps A1 (CP12-01), A2 (CP120) and A4 (MM12); A3 has no
    // 12, and A5's nulls match nothing.
    ApplyDatasetFilter(query, QStringLiteral("CYNO like '%12%'and CYName like '%棉%'"));
    EXPECT_EQ(ids(), (QStringList{u"A1"_qs, u"A2"_qs, u"A4"_qs}));
    EXPECT_TRUE(query.filtered());
    // The whole narrowing is a single model reset.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(query.updating());
    EXPECT_EQ(query.recNo(), 0);

    // A narrower filter replaces the last one; it does not narrow what the last one left.
    ApplyDatasetFilter(query, QStringLiteral(" CYID='A3' "));
    EXPECT_EQ(ids(), QStringList{u"A3"_qs});

    // A blank filter clears it, with one more reset: three calls, three resets.
    ApplyDatasetFilter(query, QStringLiteral("   "));
    EXPECT_FALSE(query.filtered());
    EXPECT_EQ(query.recordCount(), 5);
    EXPECT_EQ(resets.count(), 3);
}

TEST_F(ApplyFilterTest, PanelFilterOnTheQueryThenTheWorkingDatasetRebuilt)
{
    const auto panel =
        makePanel({{Kind::Edit, "CYNO", 2, u""}, {Kind::Edit, "CYName", 2, u"棉 布"}});
    WorkingDataset cds;
    QAbstractItemModelTester tester(&cds, QAbstractItemModelTester::FailureReportingMode::Fatal);

    QString filter;
    BuildPanelFilter(panel.get(), 1, 2, filter);
    ApplyDatasetFilter(query, filter);
    // Creating sets up the working dataset's fields from the query; filling then copies the
    // filtered rows.
    CreateWorkingDataset(query, cds);
    FillWorkingDataset(query, cds);
    ASSERT_EQ(cds.recordCount(), 1);
    EXPECT_EQ(cds.fieldText(u"CYID"), u"A2"_qs);
}

TEST_F(ApplyFilterTest, ATypedUnderscoreFindsOnlyItselfAndAPercentSignAnyRun)
{
    // Three CYNOs that differ only in the middle character, to tell a literal underscore from a
    // wildcard.
    conn.exec(QStringLiteral("insert into CP_YDang values ('A6','a_b','Bamboo plain weave',1),"
                             "('A7','a-b','x',1),('A8','aXb','y',1)"));
    query.open();
    struct Case
    {
        const char16_t *typed;
        QStringList ids;
    };
    // a_b matches only A6; a%b matches all three; 12_ finds nothing, since no CYNO holds "12_";
    // 12%01 finds only CP12-01.
    const QList<Case> cases{
        {u"a_b", {u"A6"_qs}},
        {u"a%b", {u"A6"_qs, u"A7"_qs, u"A8"_qs}},
        {u"12_", {}},
        {u"12%01", {u"A1"_qs}},
    };
    for (const Case &c : cases) {
        const auto panel = makePanel({{Kind::Edit, "CYNO", 2, c.typed}});
        QString filter;
        BuildPanelFilter(panel.get(), 1, 2, filter);
        ApplyDatasetFilter(query, filter);
        EXPECT_EQ(ids(), c.ids) << QString::fromUtf16(c.typed).toStdString();
    }
}

TEST_F(ApplyFilterTest, RefetchKeepsTheFilterOnTheNewRows)
{
    QAbstractItemModelTester tester(&query, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ApplyDatasetFilter(query, QStringLiteral("CYName like '%麻%'"));
    EXPECT_EQ(ids(), (QStringList{u"A3"_qs, u"A4"_qs}));

    // Adds a row that matches and removes one that matched, then refetches.
    conn.exec(QStringLiteral("insert into CP_YDang values ('A6','X1','亚麻府绸',3)"));
    conn.exec(QStringLiteral("delete from CP_YDang where CYID='A3'"));
    query.open();
    EXPECT_EQ(ids(), (QStringList{u"A4"_qs, u"A6"_qs}));
}

TEST_F(ApplyFilterTest, ARejectedFilterRaisesAndLeavesTheQueryUnfilteredAndDisplayed)
{
    QAbstractItemModelTester tester(&query, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ApplyDatasetFilter(query, QStringLiteral("CYNO like '%12%'"));
    ASSERT_EQ(query.recordCount(), 3);

    // Missing is not a column of the table, so the filter is rejected with a DbError.
    EXPECT_THROW(ApplyDatasetFilter(query, QStringLiteral("CYNO like '%12%' and Missing='1'")),
                 DbError);
    // After the throw the query is not left mid-update and shows all 5 rows again, not the 3 from
    // the previous filter.
    EXPECT_FALSE(query.updating());
    EXPECT_FALSE(query.filtered());
    EXPECT_EQ(query.recordCount(), 5);
    // The query still fetches afterwards: the bad filter did not stay on.
    EXPECT_NO_THROW(query.open());
    EXPECT_EQ(query.recordCount(), 5);
}

} // namespace
