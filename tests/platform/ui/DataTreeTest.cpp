/*
 * Tests for DataTree, a view that builds a tree model from a dataset's key, parent and display
 * fields. The fixture fills an in-memory dataset with categories, attaches it to a shown DataTree,
 * and has a model tester check the model's contract throughout. Each test then drives either the
 * dataset or the view and checks the tree's shape, expansion, selection and the dataset cursor.
 * The last test uses a SQLite-backed Query instead, to show that closing and reopening the query
 * rebuilds the tree.
 */
#include "platform/ui/DataTree.h"
#include "MemoryDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using vorn::test::MemoryDataSet;
using vorn::test::u;

namespace {

// Field order here is the column order that every row in categoryRows follows.
FieldList categoryFields()
{
    return {{QStringLiteral("CPID"), FieldType::String},
            {QStringLiteral("CPParent"), FieldType::String},
            {QStringLiteral("CPLevel"), FieldType::Integer},
            {QStringLiteral("CPName"), FieldType::String}};
}

// The order of "order by CPlevel,CPOrder,CPName": parents before children. Keys carry the
// trailing blanks of fixed-width columns; CP99's parent does not exist.
QList<QVariantList> categoryRows()
{
    // "CP01 " has a trailing blank and " -1" a leading one. The first test expects CP03 under CP01
    // and CP02 at the top, so the tree must match keys and the "-1" root value with those blanks
    // ignored.
    return {{u("CP01 "), u("-1"), 0, u("面料")},    {u("CP02"), u(" -1"), 0, u("辅料")},
            {u("CP03"), u("CP01"), 1, u("棉布")},   {u("CP04"), u("CP01"), 1, u("麻布")},
            {u("CP05"), u("CP03"), 2, u("精梳棉")}, {u("CP99"), u("CPXX"), 1, u("无主类别")}};
}

class DataTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds = std::make_unique<MemoryDataSet>(categoryFields(), categoryRows());
        tree = std::make_unique<DataTree>();
        tree->setObjectName(QStringLiteral("cxDBTreeList1"));
        // The tester is attached before setDataSet so it also checks the signals of the first
        // build. Fatal mode aborts the test on any broken model rule.
        tester = std::make_unique<QAbstractItemModelTester>(
            tree->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The key and parent names differ in case from the field list. The expected tree depends
        // on them resolving anyway.
        tree->setDataSet(ds.get(), QStringLiteral("cpid"), QStringLiteral("CPPARENT"),
                         QStringLiteral("CPName"));
        tree->resize(220, 400);
        // The view must be shown and exposed before visualRect and the mouse positions used by the
        // tests have real geometry.
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }

    // Maps a dataset row to its tree index. Rows are 0 CP01, 1 CP02, 2 CP03, 3 CP04, 4 CP05 and 5
    // CP99.
    QModelIndex node(int dsRow) const { return tree->indexOfRow(dsRow); }
    QString nameOf(const QModelIndex &index) const { return index.data().toString(); }

    std::unique_ptr<MemoryDataSet> ds;
    std::unique_ptr<DataTree> tree;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(DataTreeTest, BuildsTheTreeFromKeyParentAndRootValue)
{
    QAbstractItemModel *model = tree->model();
    QStringList top;
    for (int r = 0; r < model->rowCount(); ++r)
        top << nameOf(model->index(r, 0));
    // A row whose parent is missing stays in sight at the top.
    EXPECT_EQ(top, (QStringList{u("面料"), u("辅料"), u("无主类别")}));
    const QModelIndex fabrics = model->index(0, 0);
    ASSERT_EQ(model->rowCount(fabrics), 2);
    EXPECT_EQ(nameOf(model->index(0, 0, fabrics)), u("棉布"));
    EXPECT_EQ(nameOf(model->index(1, 0, fabrics)), u("麻布"));
    EXPECT_EQ(nameOf(model->index(0, 0, model->index(0, 0, fabrics))), u("精梳棉"));
    // Row 4 (CP05) hangs under row 2 (CP03), two levels below CP01.
    EXPECT_EQ(node(4).parent(), node(2));
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(model->columnCount(), 1);
}

TEST_F(DataTreeTest, FirstTopLevelNodeOpensOneLevel)
{
    tree->expandFirstTopLevelOneLevel();
    EXPECT_TRUE(tree->isExpanded(node(0)));
    EXPECT_FALSE(tree->isExpanded(node(2))); // its children stay collapsed
    EXPECT_FALSE(tree->isExpanded(node(1)));
    // CP04 is visible because CP01 is open. CP05 sits under the still-collapsed CP03, so it has no
    // valid rect.
    EXPECT_TRUE(tree->visualRect(node(3)).isValid());
    EXPECT_FALSE(tree->visualRect(node(4)).isValid());
}

TEST_F(DataTreeTest, DoubleClickIsReportedButDoesNotExpand)
{
    QSignalSpy doubles(tree.get(), &QAbstractItemView::doubleClicked);
    QSignalSpy clicks(tree.get(), &QAbstractItemView::clicked);
    const QPoint pos = tree->visualRect(node(0)).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, pos);
    // After the first press and release, this produces the double click. Qt views expand on double
    // click by default, so the final check shows DataTree turns that off.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, pos);
    EXPECT_EQ(doubles.count(), 1);
    // Uses at least one, since the press and double-click sequence may report more than one click.
    EXPECT_GE(clicks.count(), 1);
    EXPECT_FALSE(tree->isExpanded(node(0)));
}

TEST_F(DataTreeTest, FocusedNodeIsTheCursorBothWays)
{
    tree->expandFirstTopLevelOneLevel();
    // Moving the dataset cursor selects the matching node, the first direction of the sync.
    ds->setRecNo(3);
    EXPECT_EQ(tree->currentRow(), 3);
    EXPECT_TRUE(tree->selectionModel()->isSelected(node(3)));

    // The keyboard moves the cursor too (no click handler runs for it).
    tree->setFocus();
    QSignalSpy cursor(ds.get(), &DataSet::cursorMoved);
    // Up from CP04 (row 3) reaches its sibling CP03 (row 2), the visible node above. It emits
    // exactly one cursorMoved.
    QTest::keyClick(tree.get(), Qt::Key_Up);
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(cursor.count(), 1);

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node(1)).center());
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->fieldText(QStringLiteral("CPName")), u("辅料"));

    // A row hidden in a collapsed branch is shown when the cursor goes there.
    ds->setRecNo(4);
    EXPECT_EQ(tree->currentRow(), 4);
    EXPECT_TRUE(tree->isExpanded(node(2)));
}

TEST_F(DataTreeTest, RebuildsWhenTheDatasetChanges)
{
    // Reload replaces every row, and the cursor restarts at row 0.
    ds->reload({{u("N1"), u("-1"), 0, u("新类")}, {u("N2"), u("N1"), 1, u("新子类")}});
    ASSERT_EQ(tree->model()->rowCount(), 1);
    EXPECT_EQ(nameOf(tree->model()->index(0, 0)), u("新类"));
    EXPECT_EQ(tree->currentRow(), 0);

    // The appended row becomes current at row 2 and nests under N2.
    ds->appendRow({u("N3"), u("N2"), 2, u("孙类")});
    EXPECT_EQ(tree->currentRow(), 2);
    EXPECT_EQ(node(2).parent(), node(1));

    // A renamed node repaints in place; a new parent moves it.
    ds->setRecNo(2);
    ds->setFieldValue(QStringLiteral("CPName"), u("改名"));
    EXPECT_EQ(nameOf(node(2)), u("改名"));
    // Setting the parent to the root value moves N3 to the top level, giving two top nodes.
    ds->setFieldValue(QStringLiteral("CPParent"), u("-1"));
    EXPECT_EQ(tree->model()->rowCount(), 2);
    EXPECT_FALSE(node(2).parent().isValid());

    ds->setRecNo(0);
    // Deleting N1 renumbers N2 to 0 and N3 to 1. N2 is now orphaned, so the top holds N2 and N3.
    ds->deleteRow();
    EXPECT_EQ(tree->model()->rowCount(), 2); // N2 lost its parent: it shows at the top
}

TEST_F(DataTreeTest, LongNamesWrapIntoTallerRows)
{
    ds->reload({{u("L1"), u("-1"), 0, u("短")},
                {u("L2"), u("-1"), 0,
                 u("很长很长的类别名称 very long category name that cannot fit in one line")}});
    // The narrower width forces the long name to wrap. Processing events and relaying out make the
    // row heights recompute before they are measured.
    tree->resize(160, 400);
    QCoreApplication::processEvents();
    tree->doItemsLayout();
    EXPECT_GT(tree->visualRect(node(1)).height(), tree->visualRect(node(0)).height());
}

TEST_F(DataTreeTest, RedSelectionStyle)
{
    // The colour given must become the highlight in both the active and inactive palette groups,
    // so the selection keeps its colour when focus leaves.
    tree->setSelectionStyle(GridStyle{false, QColor(255, 0, 0), Qt::white});
    EXPECT_EQ(tree->palette().color(QPalette::Active, QPalette::Highlight), QColor(255, 0, 0));
    EXPECT_EQ(tree->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 0, 0));
    EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
}

// The category tree shows its query directly; reopening the query rebuilds the tree.
TEST(DataTreeOnQuery, ReopeningTheQueryRebuildsTheTree)
{
    // Holds the SQLite file, which is removed when dir goes out of scope.
    QTemporaryDir dir;
    Connection connection;
    QString error;
    ASSERT_TRUE(connection.open(QStringLiteral("Provider=SQLite;Data Source=") +
                                    dir.filePath(QStringLiteral("t.db")),
                                &error))
        << error.toStdString();
    connection.exec(QStringLiteral("create table T (CPID varchar(10), CPParent varchar(10), "
                                   "CPLevel int, CPName varchar(40))"));
    connection.exec(QStringLiteral("insert into T values ('C1', '-1', 0, 'Fabric'), "
                                   "('C2', 'C1', 1, 'Cotton'), ('C3', 'C2', 2, 'Combed')"));
    Query query(&connection);
    // Ordering by level puts each parent before its children, as the fixture rows do.
    query.setSql(QStringLiteral("select * from T order by CPLevel"));
    query.open();

    DataTree tree;
    QAbstractItemModelTester tester(tree.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    tree.setDataSet(&query, QStringLiteral("CPID"), QStringLiteral("CPParent"),
                    QStringLiteral("CPName"));
    tree.resize(220, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.expandFirstTopLevelOneLevel();
    EXPECT_EQ(tree.currentRow(), 0);
    tree.setFocus();
    // Down from C1 lands on C2 (row 1) only because C1 was just expanded.
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(query.fieldText(QStringLiteral("CPName")), QStringLiteral("Cotton"));

    connection.exec(QStringLiteral("insert into T values ('C4', '-1', 0, 'Trims')"));
    query.close();
    // Reopening rebuilds the tree, resets the cursor to row 0 and drops the earlier expansion.
    // That is why it is expanded again.
    query.open();
    EXPECT_EQ(tree.model()->rowCount(), 2);
    EXPECT_EQ(tree.currentRow(), 0);
    EXPECT_FALSE(tree.isExpanded(tree.indexOfRow(0)));
    tree.expandFirstTopLevelOneLevel();
    EXPECT_TRUE(tree.isExpanded(tree.indexOfRow(0)));
}

} // namespace
