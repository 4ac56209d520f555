/*
 * Tests saving and loading a grid's user arrangement to one file per name under a Layout folder
 * beside the executable: column order, widths, visibility, sort keys and grouping. It also tests
 * setting up summary groups from the columns' footer kinds. arrangementOf takes a comparable
 * snapshot of a grid, so a loaded grid can be checked against the one saved and a fresh grid
 * against the defaults. Each test works in a randomly named folder that TearDown deletes, along
 * with the Layout folder itself when the test created it. makeGrid builds the same design-time
 * grid each time, so every fresh grid starts from the same defaults.
 */
#include "common/GridLayout.h"
#include "MemoryDataSet.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridSummaryGroup.h"
#include "platform/ui/GridView.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using vorn::test::MemoryDataSet;
using vorn::test::u;

namespace {

struct Arrangement
{
    QStringList order; // visible and hidden, by component name, in visual order
    QList<int> widths;
    QList<bool> visible;
    QStringList sorting; // "name:asc"
    QStringList groups;
    // Compares every field, widths and visibility included.
    bool operator==(const Arrangement &) const = default;
};

// Prints only order, sorting and groups, so a mismatch in widths or visibility fails the
// comparison without showing in this text.
std::ostream &operator<<(std::ostream &os, const Arrangement &a)
{
    return os << a.order.join(QLatin1Char(',')).toStdString() << " | "
              << a.sorting.join(QLatin1Char(',')).toStdString() << " | "
              << a.groups.join(QLatin1Char(',')).toStdString();
}

Arrangement arrangementOf(const DataGrid &grid)
{
    Arrangement a;
    // Sorting by visual index makes the order follow the screen after moveColumn, whatever order
    // columns() gives.
    QList<GridColumn *> byVisual = grid.columns();
    std::sort(byVisual.begin(), byVisual.end(), [&](GridColumn *x, GridColumn *y) {
        return grid.visualIndex(x) < grid.visualIndex(y);
    });
    for (GridColumn *col : byVisual) {
        a.order << col->name();
        a.widths << col->width();
        a.visible << col->isVisible();
    }
    for (const DataGrid::SortKey &k : grid.sortKeys())
        a.sorting << k.column->name() + (k.order == Qt::AscendingOrder ? QStringLiteral(":asc")
                                                                       : QStringLiteral(":desc"));
    for (GridColumn *col : grid.groupColumns())
        a.groups << col->name();
    return a;
}

class GridLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Recorded so TearDown removes the Layout root only when this test is the one that made
        // it.
        layoutRootExisted = QDir(layoutRoot()).exists();
        // A random eight-character suffix keeps this test's files apart from any other folder
        // under Layout.
        folder = u("测试-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        // Rows carry four values for five fields, so CIF is null in every row.
        ds =
            std::make_unique<MemoryDataSet>(FieldList{{QStringLiteral("CYNo"), FieldType::String},
                                                      {QStringLiteral("CPName"), FieldType::String},
                                                      {QStringLiteral("Qty"), FieldType::Number},
                                                      {QStringLiteral("Amount"), FieldType::Number},
                                                      {QStringLiteral("CIF"), FieldType::Number}},
                                            QList<QVariantList>{{u("A1"), u("棉布"), 1000.0, 1.0},
                                                                {u("A2"), u("棉布"), 234.5, 2.0},
                                                                {u("A3"), u("麻布"), 10.0, 3.0}});
    }
    void TearDown() override
    {
        // rmdir only removes an empty folder, so the root stays when other folders are in it.
        QDir(layoutRoot() + folder).removeRecursively();
        if (!layoutRootExisted)
            QDir().rmdir(layoutRoot());
    }
    static QString layoutRoot() { return executableFolder() + QStringLiteral("Layout/"); }

    // The design-time grid of a window: the same for every grid made here.
    std::unique_ptr<DataGrid> makeGrid()
    {
        auto grid = std::make_unique<DataGrid>();
        grid->view()->setObjectName(QStringLiteral("Tv1"));
        grid->addColumn(QStringLiteral("v1Column1"), QStringLiteral("CYNo"), u("产品编号"));
        grid->addColumn(QStringLiteral("v1Column12"), QStringLiteral("CPName"), u("类型"));
        GridColumn *qty =
            grid->addColumn(QStringLiteral("v1Column21"), QStringLiteral("Qty"), u(" 数量 "));
        qty->setFooterKind(SummaryKind::Sum);
        GridColumn *amount =
            grid->addColumn(QStringLiteral("v1Column10"), QStringLiteral("Amount"), u("金额"));
        amount->setFooterKind(SummaryKind::Sum);
        amount->setVisible(false);
        GridColumn *cif = grid->addColumn(QStringLiteral("CIF"), QStringLiteral("CIF"));
        cif->setGroupFooterFormat(QStringLiteral("0"));
        // Every column starts at 70 pixels, so any other width after a load came from the file.
        for (GridColumn *col : grid->columns())
            col->setWidth(70);
        grid->setDataSet(ds.get());
        return grid;
    }
    QString path(const QString &name) const { return GridLayoutPath(name, folder); }

    QString folder;
    bool layoutRootExisted = false;
    std::unique_ptr<MemoryDataSet> ds;
};

// The name is trimmed and .dbg appended; a name or folder with a parent step or a backslash gives
// an empty path instead.
TEST_F(GridLayoutTest, PathIsTheProgramFolderLayoutGroupAndTrimmedName)
{
    EXPECT_EQ(GridLayoutPath(u("  客户拿样 "), u("样品管理")),
              executableFolder() + u("Layout/样品管理/客户拿样.dbg"));
    // Names that would lead out of their folder give no path.
    EXPECT_EQ(GridLayoutPath(u("../x"), u("样品管理")), QString());
    EXPECT_EQ(GridLayoutPath(u("a\\b"), u("样品管理")), QString());
    EXPECT_EQ(GridLayoutPath(u("x"), u("../..")), QString());
}

TEST_F(GridLayoutTest, RoundTripRestoresTheArrangementAndFirstSaveMakesTheFolders)
{
    auto saved = makeGrid();
    const Arrangement defaults = arrangementOf(*saved);
    // Six changes from the defaults: Qty first, CIF at 133 pixels, type hidden, Amount shown, code
    // sorted descending, and grouping by CIF then type.
    saved->moveColumn(saved->column(QStringLiteral("v1Column21")), 0);
    saved->column(QStringLiteral("CIF"))->setWidth(133);
    saved->column(QStringLiteral("v1Column12"))->setVisible(false);
    saved->column(QStringLiteral("v1Column10"))->setVisible(true);
    saved->sortBy(saved->column(QStringLiteral("v1Column1")), Qt::DescendingOrder);
    saved->groupBy(saved->column(QStringLiteral("CIF")));
    saved->groupBy(saved->column(QStringLiteral("v1Column12")));
    const Arrangement wanted = arrangementOf(*saved);
    ASSERT_NE(wanted, defaults);

    // The folder must not exist yet, so the save below has to create it.
    ASSERT_FALSE(QDir(layoutRoot() + folder).exists());
    // Saved under a name with spaces and loaded under the trimmed one, which must be the same
    // file.
    SaveGridLayout(u(" 样品列表YT "), saved.get(), folder);
    EXPECT_TRUE(QFile::exists(path(u("样品列表YT"))));

    auto restored = makeGrid();
    ASSERT_EQ(arrangementOf(*restored), defaults);
    LoadGridLayout(u("样品列表YT"), restored.get(), folder);
    EXPECT_EQ(arrangementOf(*restored), wanted);
    // Besides the grid's own columns, the header view must show the restored width and hidden
    // section, and the view must draw the group tree.
    EXPECT_EQ(restored->view()->header()->sectionSize(restored->column(u("CIF"))->index()), 133);
    EXPECT_TRUE(restored->view()->header()->isSectionHidden(
        restored->column(QStringLiteral("v1Column12"))->index()));
    EXPECT_TRUE(restored->view()->rootIsDecorated());

    // Saving again replaces the file.
    restored->clearGrouping();
    // Saved again without grouping; a third grid that loads no groups but the one sort key shows
    // the file was replaced, not merged.
    SaveGridLayout(u("样品列表YT"), restored.get(), folder);
    auto third = makeGrid();
    LoadGridLayout(u("样品列表YT"), third.get(), folder);
    EXPECT_TRUE(third->groupColumns().isEmpty());
    EXPECT_EQ(third->sortKeys().size(), 1);
}

TEST_F(GridLayoutTest, OnlyTheGridsOwnColumnsAreArranged)
{
    ASSERT_TRUE(QDir().mkpath(layoutRoot() + folder));
    QFile file(path(u("部分")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Qty goes to position 0 at 150 pixels, sorted ascending. An unknown column named ghost must
    // have its settings ignored. CIF takes position 1 with no width. The expected order puts the
    // unlisted columns after these in design order, with Amount still hidden.
    file.write("[GridLayout]\nVersion=1\n\n"
               "[v1Column21]\nPosition=0\nWidth=150\nSortOrder=1\nSortIndex=0\n\n"
               "[ghost]\nPosition=1\nWidth=5\nVisible=0\nGroupIndex=0\n\n"
               "[CIF]\nPosition=1\n");
    file.close();
    auto grid = makeGrid();
    LoadGridLayout(u("部分"), grid.get(), folder);
    const Arrangement a = arrangementOf(*grid);
    EXPECT_EQ(a.order, (QStringList{QStringLiteral("v1Column21"), QStringLiteral("CIF"),
                                    QStringLiteral("v1Column1"), QStringLiteral("v1Column12"),
                                    QStringLiteral("v1Column10")}));
    EXPECT_EQ(a.widths, (QList<int>{150, 70, 70, 70, 70}));
    EXPECT_EQ(a.visible, (QList<bool>{true, true, true, true, false}));
    EXPECT_EQ(a.sorting, QStringList{QStringLiteral("v1Column21:asc")});
    EXPECT_TRUE(a.groups.isEmpty());
}

TEST_F(GridLayoutTest, UnreadableFileLeavesTheDefaultsAndTheWindowOpens)
{
    // Each has at least one fault, and even its valid keys such as Width=10 must not be applied: a
    // file is taken whole or not at all.
    const QList<QByteArray> damaged = {
        QByteArray("\x00\xff\xfe garbage \x01", 14),
        "[v1Column1]\nWidth=10\n",                           // not our file
        "[GridLayout]\nVersion=1\n[v1Column1]\nWidth=abc\n", // bad number
        "[GridLayout]\nVersion=9\n[v1Column1]\nWidth=10\n",  // unknown version
        "[GridLayout]\nVersion=1\n[v1Column1]\nWidth=10\nPosition=2\njunk line\n",
    };
    ASSERT_TRUE(QDir().mkpath(layoutRoot() + folder));
    const Arrangement defaults = arrangementOf(*makeGrid());
    for (const QByteArray &content : damaged) {
        QFile file(path(u("坏")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        auto grid = makeGrid();
        LoadGridLayout(u("坏"), grid.get(), folder);
        EXPECT_EQ(arrangementOf(*grid), defaults) << content.toStdString();
        // The grid still gets its one summary group when the file is rejected.
        EXPECT_EQ(grid->summaryGroups().size(), 1);
    }
    // A folder where the file should be cannot be read either.
    ASSERT_TRUE(QDir().mkpath(path(u("目录"))));
    auto grid = makeGrid();
    LoadGridLayout(u("目录"), grid.get(), folder);
    EXPECT_EQ(arrangementOf(*grid), defaults);

    // No file at all: defaults, and the summaries are set up all the same.
    auto fresh = makeGrid();
    LoadGridLayout(u("没有"), fresh.get(), folder);
    EXPECT_EQ(arrangementOf(*fresh), defaults);
    EXPECT_EQ(fresh->summaryGroups().size(), 1);
}

// Code gets a Count footer on top of makeGrid's Sum on Qty and on the hidden Amount.
TEST_F(GridLayoutTest, SummariesFollowTheFooterKindsOfVisibleColumns)
{
    auto grid = makeGrid();
    GridColumn *no = grid->column(QStringLiteral("v1Column1"));
    GridColumn *kind = grid->column(QStringLiteral("v1Column12"));
    GridColumn *qty = grid->column(QStringLiteral("v1Column21"));
    GridColumn *amount = grid->column(QStringLiteral("v1Column10")); // hidden, Sum footer
    GridColumn *cif = grid->column(QStringLiteral("CIF"));
    no->setFooterKind(SummaryKind::Count);

    // The group gets an item for each visible column with a footer kind, code and Qty, in column
    // order, and links the visible columns without one, type and CIF.
    SetupGridSummaries(grid.get());
    ASSERT_EQ(grid->summaryGroups().size(), 1);
    const GridSummaryGroup *group = grid->summaryGroups().first();
    ASSERT_EQ(group->items().size(), 2);
    EXPECT_EQ(group->items()[0].column, no);
    EXPECT_EQ(group->items()[0].kind, SummaryKind::Count);
    EXPECT_EQ(group->items()[1].column, qty);
    EXPECT_EQ(group->items()[1].kind, SummaryKind::Sum);
    // The item format begins with the trimmed caption, while the group footer checked below gets
    // #,0.00.
    EXPECT_EQ(group->items()[1].format, u("数量小计=#,0.0"));
    EXPECT_EQ(group->links(), (QList<GridColumn *>{kind, cif}));

    EXPECT_EQ(qty->groupFooterKind(), SummaryKind::Sum);
    EXPECT_EQ(qty->groupFooterFormat(), QStringLiteral("#,0.00"));
    EXPECT_EQ(no->footerKind(), SummaryKind::Count);
    // The group footer copies each visible column's footer kind.
    EXPECT_EQ(no->groupFooterKind(), SummaryKind::Count);
    // The hidden column gets nothing; the zero-when-empty marker stays.
    EXPECT_EQ(amount->groupFooterKind(), SummaryKind::None);
    EXPECT_FALSE(group->isLinked(amount));
    EXPECT_EQ(cif->summaryFormat(), QStringLiteral("0"));

    // Grouping by a linked column shows the sums; by an unlinked one, not.
    grid->groupBy(kind);
    const QString text =
        grid->view()->model()->index(0, 0).data(GroupingProxyModel::GroupTextRole).toString();
    EXPECT_TRUE(text.contains(u("数量小计=1,234.5"))) << text.toStdString();
    // Qty has an item and is not linked, so grouping by it shows no subtotal.
    grid->setGroupColumns({qty});
    EXPECT_FALSE(grid->view()
                     ->model()
                     ->index(0, 0)
                     .data(GroupingProxyModel::GroupTextRole)
                     .toString()
                     .contains(u("小计")));

    // Each call adds a further group.
    SetupGridSummaries(grid.get());
    EXPECT_EQ(grid->summaryGroups().size(), 2);
}

} // namespace
