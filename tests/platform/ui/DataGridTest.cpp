#include "platform/ui/DataGrid.h"
#include "GridDriver.h"
#include "MemoryDataSet.h"
#include "UiStandIns.h"
#include "common/WorkingDataset.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/ButtonLineEdit.h"
#include "platform/ui/ColumnChooserDialog.h"
#include "platform/ui/GridColumnModel.h"
#include "platform/ui/GridSummaryGroup.h"
#include "platform/ui/GridView.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using vorn::test::MemoryDataSet;
using vorn::test::u;

namespace {

// Four products of two kinds; the 棉布 quantities add up to 1,234.5.
FieldList productFields()
{
    return {{QStringLiteral("CYNo"), FieldType::String},
            {QStringLiteral("CPName"), FieldType::String},
            {QStringLiteral("Qty"), FieldType::Number},
            {QStringLiteral("SSel"), FieldType::Boolean},
            {QStringLiteral("CRTime"), FieldType::Date},
            {QStringLiteral("PriceType"), FieldType::String},
            {QStringLiteral("CYName"), FieldType::String},
            {QStringLiteral("ZdyFlag"), FieldType::Integer}};
}

QList<QVariantList> productRows()
{
    return {{u("A003"), u("棉布"), 1000.0, QVariant(), QDate(2024, 3, 1), u("公斤价"), u("全棉")},
            {u("A001"), u("麻布"), 5.0, true, QDate(2024, 1, 5), u("米价"), u("亚麻")},
            {u("A002"), u("棉布"), 234.5, false, QVariant(), u("码价"), u("棉麻")},
            {u("A004"), u("麻布"), 10.0, QVariant(), QDate(2023, 12, 31), QVariant(), QVariant()}};
}

class DataGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds = std::make_unique<MemoryDataSet>(productFields(), productRows());
        grid = std::make_unique<DataGrid>();
        grid->setObjectName(QStringLiteral("cxGrid1"));
        grid->view()->setObjectName(QStringLiteral("Tv1"));
        // Field names in other cases than the dataset's: binding ignores case.
        no = grid->addColumn(QStringLiteral("v1Column1"), QStringLiteral("cyno"), u("产品编号"));
        kind = grid->addColumn(QStringLiteral("v1Column12"), QStringLiteral("CPNAME"), u("类型"));
        qty = grid->addColumn(QStringLiteral("v1Column21"), QStringLiteral("qty"), u("数量"));
        qty->setEditor(GridColumn::Editor::Currency);
        qty->setDisplayFormat(QStringLiteral("0.##"));
        sel = grid->addColumn(QStringLiteral("v1Column19"), QStringLiteral("ssel"), u("选择"));
        sel->setEditor(GridColumn::Editor::CheckBox);
        date = grid->addColumn(QStringLiteral("cxGridDBColumn1"), QStringLiteral("CRTime"),
                               u("入库日期"));
        date->setEditor(GridColumn::Editor::Date);
        priceType = grid->addColumn(QStringLiteral("PriceType"), QStringLiteral("PriceType"),
                                    u("价格类型"));
        priceType->setEditor(GridColumn::Editor::DropDownList);
        priceType->setItems({u("公斤价"), u("米价"), u("码价")});
        name =
            grid->addColumn(QStringLiteral("v1Column2"), QStringLiteral("CYName"), u("常规品名"));
        name->setEditor(GridColumn::Editor::ButtonEdit);
        grid->setDataSet(ds.get());
        grid->resize(900, 400);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    GridView *view() const { return grid->view(); }
    QModelIndex at(int dsRow, GridColumn *col) const { return grid->viewIndex(dsRow, col); }
    QPoint centre(const QModelIndex &index) const { return view()->visualRect(index).center(); }
    void click(const QModelIndex &index)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, centre(index));
    }
    QWidget *openEditor(int dsRow, GridColumn *col)
    {
        const QModelIndex index = at(dsRow, col);
        view()->setCurrentIndex(index);
        view()->edit(index);
        return view()->indexWidget(index);
    }
    // What a double-click delivers: press, release, double-click, release.
    static void doubleClick(QWidget *widget, QPoint pos)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
    }
    // The delegate commits an editor on the turn of the event loop after its Enter key.
    static void pressEnter(QWidget *editor)
    {
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MemoryDataSet> ds;
    std::unique_ptr<DataGrid> grid;
    GridColumn *no = nullptr, *kind = nullptr, *qty = nullptr, *sel = nullptr, *date = nullptr,
               *priceType = nullptr, *name = nullptr;
};

TEST_F(DataGridTest, ColumnsAnswerToComponentAndFieldNameInAnyCase)
{
    EXPECT_EQ(grid->column(QStringLiteral("v1Column21")), qty);
    EXPECT_EQ(grid->column(QStringLiteral("V1COLUMN21")), qty);
    EXPECT_EQ(grid->column(QStringLiteral("QTY")), qty);
    EXPECT_EQ(grid->column(QStringLiteral("cyname")), name);
    EXPECT_EQ(grid->column(QStringLiteral("nothing")), nullptr);
    EXPECT_EQ(grid->findChild<GridColumn *>(QStringLiteral("v1Column12")), kind);

    // Bound fields show, whatever the case they were named in.
    EXPECT_EQ(grid->cellText(0, no), u("A003"));
    EXPECT_EQ(grid->cellText(1, kind), u("麻布"));
    EXPECT_EQ(grid->cellValue(0, qty).toDouble(), 1000.0);
    EXPECT_EQ(view()->model()->headerData(qty->index(), Qt::Horizontal).toString(), u("数量"));

    // A field the dataset lacks shows nothing and breaks nothing; a column without a caption
    // shows its field's name in the header.
    GridColumn *cif = grid->addColumn(QStringLiteral("CIF"), QStringLiteral("CIF"));
    EXPECT_EQ(cif->headerText(), QStringLiteral("CIF"));
    EXPECT_EQ(grid->cellText(0, cif), QString());
    EXPECT_FALSE(at(0, cif).flags() & Qt::ItemIsEditable);
}

TEST_F(DataGridTest, CellsShowValuesByEditorAndFormat)
{
    struct Case
    {
        int row;
        GridColumn *col;
        QString shown;
    };
    const Case cases[] = {
        {0, qty, u("1000")},  {2, qty, u("234.5")},      {0, date, u("2024-03-01")},
        {2, date, QString()}, {1, priceType, u("米价")}, {3, name, QString()},
        {1, sel, QString()}, // drawn as a check, no text
    };
    for (const Case &c : cases)
        EXPECT_EQ(grid->cellText(c.row, c.col), c.shown) << c.col->name().toStdString();

    // Empty check boxes show unticked.
    EXPECT_EQ(at(0, sel).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(at(1, sel).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(at(2, sel).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    qty->setDisplayFormat(QStringLiteral("#,0.00"));
    EXPECT_EQ(grid->cellText(0, qty), u("1,000.00"));
}

TEST_F(DataGridTest, CommittedEditStoresTheValueThenHandsTheEditorTextToTheWindow)
{
    grid->setRowSelect(false);
    QSignalSpy gridSpy(grid.get(), &DataGrid::editValueChanged);
    QStringList seen;
    // A window handler that reads the stored value and stores its own, as unit completion does.
    QObject::connect(name, &GridColumn::editValueChanged, grid.get(), [&](const QString &text) {
        seen << text << ds->fieldText(QStringLiteral("CYName"));
        ds->setFieldValue(QStringLiteral("CYName"), text.trimmed() + QStringLiteral("CM"));
        ds->post();
    });
    auto *editor = qobject_cast<ButtonLineEdit *>(openEditor(2, name));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), u("棉麻"));
    editor->setText(QStringLiteral(" 150 "));
    pressEnter(editor);

    EXPECT_EQ(seen, (QStringList{QStringLiteral(" 150 "), QStringLiteral(" 150 ")}));
    ASSERT_EQ(gridSpy.count(), 1);
    EXPECT_EQ(gridSpy[0][0].value<GridColumn *>(), name);
    EXPECT_EQ(gridSpy[0][1].toString(), QStringLiteral(" 150 "));
    EXPECT_EQ(ds->text(2, 6), QStringLiteral("150CM"));
    EXPECT_EQ(ds->recNo(), 2);

    // A save button posts the edit in progress before it reads the row.
    editor = qobject_cast<ButtonLineEdit *>(openEditor(1, name));
    ASSERT_NE(editor, nullptr);
    editor->setText(u("府绸"));
    grid->postEdit();
    EXPECT_EQ(ds->text(1, 6), u("府绸CM"));
    EXPECT_EQ(view()->indexWidget(at(1, name)), nullptr);
    EXPECT_EQ(gridSpy.count(), 2);
    seen.clear();

    // Leaving a cell unchanged is no edit.
    editor = qobject_cast<ButtonLineEdit *>(openEditor(2, name));
    ASSERT_NE(editor, nullptr);
    pressEnter(editor);
    grid->postEdit();
    EXPECT_EQ(gridSpy.count(), 2);
    EXPECT_TRUE(seen.isEmpty());
}

TEST_F(DataGridTest, EditorsHandOverTheirText)
{
    grid->setRowSelect(false);
    QSignalSpy spy(grid.get(), &DataGrid::editValueChanged);

    auto *dateEdit = qobject_cast<QDateEdit *>(openEditor(2, date));
    ASSERT_NE(dateEdit, nullptr);
    dateEdit->setDate(QDate(2024, 3, 9));
    pressEnter(dateEdit);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.last()[1].toString(), QStringLiteral("2024-03-09"));
    EXPECT_EQ(ds->value(2, 4).toDate(), QDate(2024, 3, 9));

    // Clearing a date leaves the field empty and hands over empty text.
    dateEdit = qobject_cast<QDateEdit *>(openEditor(2, date));
    ASSERT_NE(dateEdit, nullptr);
    QTest::keyClick(dateEdit, Qt::Key_Delete, Qt::ControlModifier);
    pressEnter(dateEdit);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.last()[1].toString(), QString());
    EXPECT_TRUE(ds->isNull(2, 4));

    // Picking from a fixed list commits at once.
    auto *combo = qobject_cast<QComboBox *>(openEditor(0, priceType));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), u("公斤价"));
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.last()[0].value<GridColumn *>(), priceType);
    EXPECT_EQ(spy.last()[1].toString(), u("码价"));
    EXPECT_EQ(ds->text(0, 5), u("码价"));

    // Currency: typed text as it stands.
    auto *money = qobject_cast<QLineEdit *>(openEditor(1, qty));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->text(), QStringLiteral("5"));
    money->setText(QStringLiteral("12.5"));
    pressEnter(money);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.last()[1].toString(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(ds->value(1, 2).toDouble(), 12.5);
}

TEST_F(DataGridTest, EllipsisButtonCommitsTypedTextThenReportsTheClick)
{
    grid->setRowSelect(false);
    QStringList events;
    QObject::connect(
        grid.get(), &DataGrid::editValueChanged, grid.get(),
        [&](GridColumn *, const QString &text) { events << QStringLiteral("edit:") + text; });
    QObject::connect(name, &GridColumn::buttonClicked, grid.get(), [&] {
        events << QStringLiteral("button");
        // The picker writes the field itself.
        ds->setFieldValue(QStringLiteral("CYName"), u("样品名称"));
        ds->post();
    });
    QSignalSpy gridButton(grid.get(), &DataGrid::buttonClicked);
    auto *editor = qobject_cast<ButtonLineEdit *>(openEditor(0, name));
    ASSERT_NE(editor, nullptr);
    editor->setText(u("新名"));
    QTest::mouseClick(editor->button(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (QStringList{u("edit:新名"), QStringLiteral("button")}));
    ASSERT_EQ(gridButton.count(), 1);
    EXPECT_EQ(gridButton[0][0].value<GridColumn *>(), name);
    EXPECT_EQ(ds->text(0, 6), u("样品名称"));
    EXPECT_EQ(view()->indexWidget(at(0, name)), nullptr); // the editor is closed
}

TEST_F(DataGridTest, ValueTheFieldRefusesIsReportedAndNotHandedOn)
{
    grid->setRowSelect(false);
    GridColumn *flag =
        grid->addColumn(QStringLiteral("V1ZdyFlag"), QStringLiteral("ZdyFlag"), u("标志"));
    QSignalSpy rejected(grid.get(), &DataGrid::cellRejected);
    QSignalSpy spy(flag, &GridColumn::editValueChanged);
    auto *editor = qobject_cast<QLineEdit *>(openEditor(1, flag));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("abc"));
    pressEnter(editor);
    EXPECT_EQ(spy.count(), 0);
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0][0].value<GridColumn *>(), flag);
    EXPECT_TRUE(rejected[0][1].toString().contains(QStringLiteral("abc")));
    EXPECT_TRUE(ds->isNull(1, 7));
}

TEST_F(DataGridTest, ACellWithItsColumnsCapacityReadsTypedTextAsTheColumnHoldsIt)
{
    grid->setRowSelect(false);
    qty->setCapacity(ColumnCapacity::decimal(18, 4));
    no->setCapacity(ColumnCapacity::text(5));
    QSignalSpy rejected(grid.get(), &DataGrid::cellRejected);
    QSignalSpy edits(qty, &GridColumn::editValueChanged);
    const auto typeKeys = [&](GridColumn *col, const QString &text) {
        vorn::test::keyIntoCell(grid.get(), 1, col->name(), text);
        QCoreApplication::processEvents();
    };

    // Typed as a person types: the full-width digits and point of an input method count, and
    // a decimal column keeps four decimals.
    typeKeys(qty, u("１２．３４５６７"));
    EXPECT_EQ(ds->value(1, 2).toDouble(), 12.3457);
    EXPECT_EQ(edits.size(), 1);
    EXPECT_TRUE(rejected.isEmpty());

    // Refused with the cell's caption, and nothing stored: no key of "1e309" is dropped on the
    // way to turn it into 1309.
    struct Refused
    {
        const char16_t *typed, *message;
    };
    const Refused refused[] = {
        {u"1e309", u"数量必须是数字！"},
        {u"99999999999999999", u"数量超出范围（整数部分最多14位）！"},
        {u"nan", u"数量必须是数字！"},
        {u"12元", u"数量必须是数字！"},
    };
    for (const Refused &r : refused) {
        rejected.clear();
        typeKeys(qty, QString::fromUtf16(r.typed));
        ASSERT_EQ(rejected.size(), 1) << QString::fromUtf16(r.typed).toStdString();
        EXPECT_EQ(rejected[0][0].value<GridColumn *>(), qty);
        EXPECT_EQ(rejected[0][1].toString(), QString::fromUtf16(r.message));
        EXPECT_EQ(ds->value(1, 2).toDouble(), 12.3457);
    }
    EXPECT_EQ(edits.size(), 1);
    EXPECT_EQ(grid->cellText(1, qty), QStringLiteral("12.35")); // what is stored, as shown

    // A text column's editor takes no more than the column holds.
    typeKeys(no, QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(ds->text(1, 0), QStringLiteral("ABCDE"));

    // A check of the window's own refuses before the column's reading, and stores nothing.
    qty->setCheck([](const QString &text) {
        return text.trimmed() == u"7" ? QStringLiteral("不要7") : QString();
    });
    rejected.clear();
    typeKeys(qty, QStringLiteral("7"));
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0][1].toString(), QStringLiteral("不要7"));
    EXPECT_EQ(ds->value(1, 2).toDouble(), 12.3457);
    typeKeys(qty, QStringLiteral("8"));
    EXPECT_EQ(ds->value(1, 2).toDouble(), 8.0);
}

TEST_F(DataGridTest, CheckBoxTogglesOnClickOnlyWhileEditable)
{
    QSignalSpy edits(sel, &GridColumn::editValueChanged);
    QSignalSpy clicks(grid.get(), &DataGrid::cellClicked);
    click(at(0, sel)); // empty: shown unticked, so a click ticks it
    EXPECT_EQ(ds->value(0, 3), QVariant(true));
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].toString(), QStringLiteral("True"));
    // The click on the box is still a cell click (the windows refresh thumbnails on it).
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    EXPECT_EQ(clicks[0][1].value<GridColumn *>(), sel);

    click(at(0, sel));
    EXPECT_EQ(ds->value(0, 3), QVariant(false));
    EXPECT_EQ(edits.last()[0].toString(), QStringLiteral("False"));

    QTest::keyClick(view(), Qt::Key_Space);
    EXPECT_EQ(ds->value(0, 3), QVariant(true));

    grid->setEditable(false);
    click(at(1, sel));
    EXPECT_EQ(ds->value(1, 3), QVariant(true));
    EXPECT_EQ(edits.count(), 3);
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(DataGridTest, EditingCanBeSwitchedOnAndOffAtRunTime)
{
    grid->setEditable(false);
    EXPECT_EQ(openEditor(0, no), nullptr);
    grid->setEditable(true);
    grid->setRowSelect(false);
    EXPECT_NE(openEditor(0, no), nullptr);
    view()->closePersistentEditor(at(0, no));

    // Read-only and unfocusable columns never open an editor.
    no->setReadOnly(true);
    EXPECT_EQ(openEditor(1, no), nullptr);
    no->setReadOnly(false);
    kind->setFocusable(false);
    EXPECT_EQ(openEditor(1, kind), nullptr);
}

TEST_F(DataGridTest, KeyboardAndEnterSkipColumnsThatTakeNoFocus)
{
    grid->setRowSelect(false);
    grid->setEnterMovesToNextCell(true);
    kind->setFocusable(false);
    sel->setVisible(false);
    view()->setFocus();
    view()->setCurrentIndex(at(0, no));
    QTest::keyClick(view(), Qt::Key_Right);
    EXPECT_EQ(grid->focusedColumn(), qty); // 类型 takes no focus
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(grid->focusedColumn(), date); // 选择 is hidden

    // Enter in an editor commits and moves on; past the last column it goes to the next row.
    view()->setCurrentIndex(at(0, name));
    auto *editor = qobject_cast<ButtonLineEdit *>(openEditor(0, name));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("x"));
    pressEnter(editor);
    EXPECT_EQ(ds->text(0, 6), QStringLiteral("x"));
    EXPECT_EQ(grid->focusedRow(), 1);
    EXPECT_EQ(grid->focusedColumn(), no);
}

TEST_F(DataGridTest, FocusedRowIsTheCursorBothWaysWithoutEchoes)
{
    QSignalSpy cursor(ds.get(), &DataSet::cursorMoved);
    QSignalSpy focused(grid.get(), &DataGrid::focusedRowChanged);
    click(at(2, kind));
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(cursor.count(), 1);
    ASSERT_EQ(focused.count(), 1);
    EXPECT_EQ(focused[0][0].toInt(), 2);

    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_EQ(cursor.count(), 2);

    ds->setRecNo(1);
    EXPECT_EQ(grid->focusedRow(), 1);
    EXPECT_EQ(view()->currentIndex().row(), 1);
    EXPECT_EQ(cursor.count(), 3);
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(1, QModelIndex()));

    // A walk with the display suspended moves the grid once, at the end.
    ds->beginUpdate();
    for (ds->first(); !ds->eof(); ds->next()) {
    }
    ds->endUpdate();
    EXPECT_EQ(grid->focusedRow(), 3);

    // A reload puts the grid on the new first row.
    ds->reload({{u("B1"), u("棉布"), 1.0}, {u("B2"), u("棉布"), 2.0}});
    EXPECT_EQ(view()->model()->rowCount(), 2);
    EXPECT_EQ(grid->focusedRow(), 0);
    EXPECT_EQ(grid->cellText(1, no), u("B2"));
}

TEST_F(DataGridTest, SortingOrdersTheGridNotTheDataset)
{
    QAbstractItemModelTester tester(grid->proxyModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid->sortBy(qty, Qt::DescendingOrder);
    QList<int> shown;
    for (int r = 0; r < view()->model()->rowCount(); ++r)
        shown << grid->proxyModel()->sourceRow(view()->model()->index(r, 0));
    EXPECT_EQ(shown, (QList<int>{0, 2, 3, 1}));
    EXPECT_EQ(ds->text(0, 0), u("A003")); // the dataset keeps its order
    EXPECT_EQ(view()->header()->sortIndicatorSection(), qty->index());

    click(view()->model()->index(1, kind->index()));
    EXPECT_EQ(ds->recNo(), 2);
    ds->setRecNo(1);
    EXPECT_EQ(view()->currentIndex().row(), 3);

    // A click on the header turns the order round; text sorts too, NULL first.
    QTest::mouseClick(view()->header()->viewport(), Qt::LeftButton, {},
                      QPoint(view()->header()->sectionViewportPosition(qty->index()) + 5, 5));
    EXPECT_EQ(grid->sortKeys().first().order, Qt::AscendingOrder);
    EXPECT_EQ(grid->proxyModel()->sourceRow(view()->model()->index(0, 0)), 1);
    grid->sortBy(name, Qt::AscendingOrder);
    EXPECT_EQ(grid->proxyModel()->sourceRow(view()->model()->index(0, 0)), 3);

    // Edits and new rows keep working through the sorted view.
    ds->appendRow({u("A000"), u("棉布"), 7.0});
    EXPECT_EQ(view()->model()->rowCount(), 5);
    EXPECT_EQ(grid->focusedRow(), 4);
    grid->clearSorting();
    EXPECT_TRUE(grid->sortKeys().isEmpty());
    EXPECT_EQ(grid->proxyModel()->sourceRow(view()->model()->index(4, 0)), 4);
}

TEST_F(DataGridTest, GroupRowsCarryTheirSummaries)
{
    QAbstractItemModelTester tester(grid->proxyModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    GridSummaryGroup *group = grid->addSummaryGroup();
    group->addItem(qty, SummaryKind::Sum, u("数量小计=#,0.0"));
    group->addItem(no, SummaryKind::Count);
    grid->groupBy(kind);
    EXPECT_TRUE(view()->rootIsDecorated());
    QAbstractItemModel *model = view()->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex cotton = model->index(0, 0);
    EXPECT_TRUE(grid->isGroupRow(cotton));
    EXPECT_EQ(cotton.data(GroupingProxyModel::GroupTextRole).toString(),
              u("类型 : 棉布 (数量小计=1,234.5, 2)"));
    EXPECT_EQ(model->rowCount(cotton), 2);
    // Only the group of the cursor's row opens, to show the focused row.
    EXPECT_EQ(grid->focusedRow(), 0);
    EXPECT_TRUE(view()->isExpanded(cotton));
    EXPECT_FALSE(view()->isExpanded(model->index(1, 0)));

    // Sums follow edits; a changed group value moves the row to its new group.
    ds->setRecNo(2);
    ds->setFieldValue(QStringLiteral("Qty"), 300.0);
    ds->post();
    EXPECT_TRUE(model->index(0, 0)
                    .data(GroupingProxyModel::GroupTextRole)
                    .toString()
                    .contains(u("数量小计=1,300.0")));
    ds->setFieldValue(QStringLiteral("CPName"), u("麻布"));
    ds->post();
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 3);
    EXPECT_TRUE(model->index(1, 0)
                    .data(GroupingProxyModel::GroupTextRole)
                    .toString()
                    .contains(u("数量小计=315.0")));

    // The cursor's row is shown: its group opens. A group row does not move the cursor.
    EXPECT_EQ(grid->focusedRow(), 2);
    EXPECT_TRUE(view()->isExpanded(model->index(1, 0)));
    click(model->index(0, 0));
    EXPECT_EQ(grid->focusedRow(), -1);
    EXPECT_EQ(ds->recNo(), 2);

    // Open groups stay open when the groups are built anew.
    grid->sortBy(qty, Qt::DescendingOrder);
    EXPECT_TRUE(view()->isExpanded(model->index(1, 0)));
    EXPECT_EQ(grid->proxyModel()->sourceRow(model->index(0, 0, model->index(1, 0))), 2);

    grid->expandAllGroups();
    EXPECT_TRUE(view()->isExpanded(model->index(0, 0)));
    grid->collapseAllGroups();
    EXPECT_FALSE(view()->isExpanded(model->index(0, 0)));

    // Every row in display order, groups expanded, for export.
    QList<int> rows;
    QStringList groups;
    for (const auto &row : grid->allRows()) {
        if (row.group)
            groups << row.groupText.section(QLatin1Char(' '), 2, 2);
        else
            rows << row.sourceRow;
    }
    EXPECT_EQ(groups, (QStringList{u("棉布"), u("麻布")}));
    EXPECT_EQ(rows, (QList<int>{0, 2, 3, 1}));

    grid->ungroup(kind);
    EXPECT_FALSE(view()->rootIsDecorated());
    EXPECT_EQ(model->rowCount(), 4);
}

TEST_F(DataGridTest, LinkedSummariesShowOnlyInGroupsOfLinkedColumns)
{
    GridSummaryGroup *group = grid->addSummaryGroup();
    group->addItem(qty, SummaryKind::Sum, u("数量小计=#,0.0"));
    group->link(no);
    grid->groupBy(kind);
    EXPECT_EQ(view()->model()->index(0, 0).data(GroupingProxyModel::GroupTextRole).toString(),
              u("类型 : 棉布"));
    grid->setGroupColumns({no});
    EXPECT_EQ(view()->model()->index(0, 0).data(GroupingProxyModel::GroupTextRole).toString(),
              u("产品编号 : A001 (数量小计=5.0)"));
}

TEST_F(DataGridTest, FooterShowsSumsAndCountsOfAllRows)
{
    qty->setFooterKind(SummaryKind::Sum);
    no->setFooterKind(SummaryKind::Count);
    grid->setFooterVisible(true);
    EXPECT_TRUE(grid->isFooterVisible());
    EXPECT_EQ(grid->footerText(qty), QStringLiteral("1249.5"));
    EXPECT_EQ(grid->footerText(no), QStringLiteral("4"));
    EXPECT_EQ(grid->footerText(kind), QString());
    qty->setFooterFormat(QStringLiteral("#,0.00"));
    EXPECT_EQ(grid->footerText(qty), QStringLiteral("1,249.50"));

    ds->appendRow({u("A005"), u("棉布"), 0.5});
    EXPECT_EQ(grid->footerText(qty), QStringLiteral("1,250.00"));
    EXPECT_EQ(grid->footerText(no), QStringLiteral("5"));
    ds->setRecNo(0);
    ds->deleteRow();
    EXPECT_EQ(grid->footerText(qty), QStringLiteral("250.00"));
    // Grouping changes nothing in the footer.
    grid->groupBy(kind);
    EXPECT_EQ(grid->footerText(qty), QStringLiteral("250.00"));
    EXPECT_FALSE(grid->grab().isNull());
}

// A window's datasets may go before its grid (both belong to the window, the datasets made
// first): the grid then shows no rows, and paints and goes without reading them.
TEST_F(DataGridTest, ADatasetThatGoesFirstLeavesTheGridEmpty)
{
    qty->setFooterKind(SummaryKind::Sum);
    grid->setFooterVisible(true);
    grid->addSummaryGroup()->addItem(qty, SummaryKind::Sum, u("数量小计=#,0.0"));
    grid->groupBy(kind);
    ASSERT_EQ(view()->model()->rowCount(), 2);
    ASSERT_GT(grid->footerValue(qty), 0.0);

    ds.reset();
    EXPECT_EQ(grid->dataSet(), nullptr);
    EXPECT_EQ(view()->model()->rowCount(), 0);
    EXPECT_EQ(grid->focusedRow(), -1);
    EXPECT_EQ(grid->footerValue(qty), 0.0);
    EXPECT_FALSE(grid->grab().isNull());
    grid.reset();
}

TEST_F(DataGridTest, HiddenColumnsAndTheColumnChooser)
{
    date->setVisible(false);
    name->setVisible(false);
    name->setHiddenFromChooser(true);
    EXPECT_TRUE(view()->header()->isSectionHidden(date->index()));
    EXPECT_FALSE(grid->visibleColumns().contains(date));

    ColumnChooserDialog *chooser = grid->showColumnChooser();
    ASSERT_NE(chooser, nullptr);
    QStringList offered;
    QListWidgetItem *dateItem = nullptr;
    for (int i = 0; i < chooser->list()->count(); ++i) {
        QListWidgetItem *item = chooser->list()->item(i);
        offered << item->text();
        if (item->text() == u("入库日期"))
            dateItem = item;
    }
    EXPECT_FALSE(offered.contains(u("常规品名")));
    ASSERT_NE(dateItem, nullptr);
    EXPECT_EQ(dateItem->checkState(), Qt::Unchecked);
    dateItem->setCheckState(Qt::Checked);
    EXPECT_TRUE(date->isVisible());
    EXPECT_FALSE(view()->header()->isSectionHidden(date->index()));
    EXPECT_EQ(view()->header()->sectionSize(date->index()), date->width());

    // The chooser follows changes made elsewhere.
    qty->setVisible(false);
    for (int i = 0; i < chooser->list()->count(); ++i) {
        if (chooser->list()->item(i)->text() == u("数量")) {
            EXPECT_EQ(chooser->list()->item(i)->checkState(), Qt::Unchecked);
        }
    }
}

TEST_F(DataGridTest, HeaderMenuSortsGroupsAndShowsTheFooter)
{
    auto trigger = [&](GridColumn *col, const char *action) {
        std::unique_ptr<QMenu> menu(grid->createHeaderMenu(col));
        auto *act = menu->findChild<QAction *>(QLatin1String(action));
        if (!act)
            return false;
        if (!act->isEnabled())
            return false;
        act->trigger();
        return true;
    };
    EXPECT_FALSE(trigger(qty, "actClearSorting")); // nothing to clear yet
    EXPECT_TRUE(trigger(qty, "actSortDescending"));
    ASSERT_EQ(grid->sortKeys().size(), 1);
    EXPECT_EQ(grid->sortKeys().first().order, Qt::DescendingOrder);
    EXPECT_TRUE(trigger(qty, "actClearSorting"));
    EXPECT_TRUE(grid->sortKeys().isEmpty());

    EXPECT_TRUE(trigger(kind, "actGroupByColumn"));
    EXPECT_EQ(grid->groupColumns(), QList<GridColumn *>{kind});
    EXPECT_FALSE(trigger(kind, "actGroupByColumn"));
    EXPECT_TRUE(trigger(kind, "actUngroup"));
    EXPECT_TRUE(grid->groupColumns().isEmpty());

    EXPECT_TRUE(trigger(qty, "actShowFooter"));
    EXPECT_TRUE(grid->isFooterVisible());
    EXPECT_TRUE(trigger(qty, "actShowFooter"));
    EXPECT_FALSE(grid->isFooterVisible());

    qty->setWidth(5);
    EXPECT_TRUE(trigger(qty, "actBestFit"));
    EXPECT_GT(qty->width(), 5);
    EXPECT_TRUE(trigger(nullptr, "actColumnChooser"));
    EXPECT_NE(grid->findChild<ColumnChooserDialog *>(), nullptr);
}

TEST_F(DataGridTest, ReportsKeysClicksAndDoubleClicks)
{
    int key = 0;
    QObject::connect(grid.get(), &DataGrid::keyPressed, grid.get(),
                     [&](QKeyEvent *event) { key = event->key(); });
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(key, Qt::Key_Delete);

    grid->setEditable(false);
    QSignalSpy doubles(grid.get(), &DataGrid::cellDoubleClicked);
    doubleClick(view()->viewport(), centre(at(3, kind)));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles[0][0].toInt(), 3);
    EXPECT_EQ(doubles[0][1].value<GridColumn *>(), kind);
}

TEST_F(DataGridTest, StylesColourSelectionAndHeaders)
{
    grid->setSelectionStyle(GridStyle{false, QColor(254, 213, 71), Qt::black});
    for (auto group : {QPalette::Active, QPalette::Inactive})
        EXPECT_EQ(view()->palette().color(group, QPalette::Highlight), QColor(254, 213, 71));
    grid->setSelectionStyle(GridStyle{false, QColor(255, 0, 0), Qt::white});
    EXPECT_EQ(view()->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(255, 0, 0));
    grid->setHeaderStyle(GridStyle{true, {}, {}});
    EXPECT_TRUE(view()->header()->font().bold());
    grid->setHeadersCentered(true);
    EXPECT_EQ(view()->header()->defaultAlignment(), Qt::AlignCenter);
}

// The grid draws plain text cells itself (one text layout per cell instead of the style's
// three, and without OpenType shaping where the text needs none); every such cell must come
// out pixel for pixel as the style draws it in the same font, unshaped for Latin and Chinese,
// shaped for scripts whose letters join or carry marks.
TEST_F(DataGridTest, TextCellsPaintAsTheStyleDrawsThem)
{
    grid->setSelectionStyle(GridStyle{false, QColor(254, 213, 71), Qt::black});
    ds->setValue(3, 1, u("长长的一段品名 with Latin text, longer than any cell"));
    ds->setValue(2, 1, u("two\nlines"));
    ds->setValue(0, 6, u("office staff, fifty"));
    ds->setValue(1, 6, u("قطن مصري ناعم"));  // Arabic: letters join
    ds->setValue(2, 6, u("כֻּתְנָה"));           // Hebrew with points
    ds->setValue(0, 5, u("Cafe\u0301 lin")); // a combining acute accent
    ds->setValue(2, 0, u("A002 🧵"));      // outside the basic plane
    const QStyle::State active = QStyle::State_Enabled | QStyle::State_Active;
    struct Cell
    {
        const char *what;
        int row;
        GridColumn *column;
        int width;
        QStyle::State state;
        bool rowSelection = true; // the band fills the cell, as the tree view asks for rows
        bool shaped = false;      // compared with the style's shaped drawing
    };
    QList<Cell> cells = {
        {"left-aligned text", 0, no, 120, active},
        {"Chinese text", 0, kind, 120, active},
        {"letters a font may join", 0, name, 200, active},
        {"letters a font may join, elided", 0, name, 70, active},
        {"a number, right-aligned", 0, qty, 120, active},
        {"selected", 1, kind, 120, active | QStyle::State_Selected},
        {"selected, window inactive", 1, kind, 120, QStyle::State_Enabled | QStyle::State_Selected},
        {"disabled", 1, no, 120, QStyle::State(QStyle::State_Active)},
        {"elided in a narrow cell", 3, kind, 70, active},
        {"elided, selected", 3, kind, 90, active | QStyle::State_Selected},
        {"wider than anything", 3, kind, 900, active},
        {"an empty cell", 3, name, 120, active | QStyle::State_Selected},
        {"selected cell by cell (left to the style)", 1, kind, 120, active | QStyle::State_Selected,
         false},
        {"two lines (left to the style)", 2, kind, 120, active},
        {"the focus frame (left to the style)", 0, no, 120,
         active | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange},
        {"Arabic", 1, name, 200, active, true, true},
        {"Arabic, elided", 1, name, 60, active, true, true},
        {"pointed Hebrew", 2, name, 200, active, true, true},
        {"a combining accent", 0, priceType, 200, active, true, true},
        {"an emoji", 2, no, 200, active, true, true},
    };
    QStyledItemDelegate styled;
    QAbstractItemDelegate *ours = view()->itemDelegate();
    ASSERT_NE(ours, nullptr);
    const int height = view()->visualRect(at(0, no)).height();
    ASSERT_GT(height, 0);
    // A font given to the grid later (a layout may set one) is drawn unshaped as well.
    cells.append({"after the grid's font changed", 0, name, 200, active});
    QFont larger = view()->font();
    larger.setPointSize(larger.pointSize() + 4);
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.what);
        if (&c == &cells.last())
            view()->setFont(larger);
        QStyleOptionViewItem option;
        option.initFrom(view());
        option.widget = view();
        option.font = view()->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.textElideMode = view()->textElideMode();
        option.state = c.state;
        option.showDecorationSelected = c.rowSelection;
        option.rect = QRect(4, 2, c.width, height);
        QStyleOptionViewItem unshaped = option;
        unshaped.font.setStyleStrategy(QFont::PreferNoShaping);
        unshaped.fontMetrics = QFontMetrics(unshaped.font);
        const QModelIndex index = at(c.row, c.column);
        QImage expected(c.width + 8, height + 4, QImage::Format_ARGB32_Premultiplied);
        QImage drawn = expected;
        for (auto [image, delegate, given] :
             {std::tuple<QImage *, QAbstractItemDelegate *, const QStyleOptionViewItem *>{
                  &expected, &styled, c.shaped ? &option : &unshaped},
              {&drawn, ours, &option}}) {
            image->fill(Qt::white);
            QPainter painter(image);
            painter.setPen(Qt::darkGreen); // the delegate leaves the painter as it found it
            delegate->paint(&painter, *given, index);
            EXPECT_EQ(painter.pen().color(), QColor(Qt::darkGreen));
        }
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        if (differing && qEnvironmentVariableIsSet("VORN_TEST_DUMP")) {
            drawn.save(QStringLiteral("/tmp/cell-%1-ours.png").arg(&c - cells.data()));
            expected.save(QStringLiteral("/tmp/cell-%1-style.png").arg(&c - cells.data()));
        }
    }
}

TEST_F(DataGridTest, ColumnModelStaysConsistentThroughChanges)
{
    QAbstractItemModelTester columns(grid->columnModel(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxy(grid->proxyModel(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds->appendRow({u("A009"), u("丝绸"), 3.0});
    grid->groupBy(kind);
    grid->groupBy(qty);
    grid->expandAllGroups();
    ds->setRecNo(0);
    ds->deleteRow();
    ds->reload(productRows());
    grid->addColumn(QStringLiteral("late"), QStringLiteral("CYNo"));
    grid->clearGrouping();
    ds->appendRow({u("A010")});
    EXPECT_EQ(view()->model()->rowCount(), 5);
}

TEST(DataGridLarge, StaysFlatAndDirectWhileNothingIsGrouped)
{
    QList<QVariantList> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append({QString::number(i), QString(), double(i % 97)});
    MemoryDataSet ds({{QStringLiteral("CYNo"), FieldType::String},
                      {QStringLiteral("CPName"), FieldType::String},
                      {QStringLiteral("Qty"), FieldType::Number}},
                     rows);
    DataGrid grid;
    grid.addColumn(QStringLiteral("c1"), QStringLiteral("CYNo"));
    GridColumn *qty = grid.addColumn(QStringLiteral("c2"), QStringLiteral("Qty"));
    grid.setDataSet(&ds);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QAbstractItemModel *model = grid.view()->model();
    EXPECT_EQ(model->rowCount(), 100000);
    EXPECT_EQ(grid.proxyModel()->sourceRow(model->index(76543, 0)), 76543);
    ds.setRecNo(99999);
    EXPECT_EQ(grid.view()->currentIndex().row(), 99999);
    grid.sortBy(qty, Qt::DescendingOrder);
    EXPECT_EQ(grid.cellValue(grid.proxyModel()->sourceRow(model->index(0, 0)), qty).toDouble(),
              96.0);
    EXPECT_EQ(grid.focusedRow(), 99999);
}

// The grid over the working dataset the windows use, filled from a query on SQLite.
TEST(DataGridOnWorkingDataset, EditsTicksAndRebuilds)
{
    QTemporaryDir dir;
    Connection connection;
    QString error;
    ASSERT_TRUE(connection.open(QStringLiteral("Provider=SQLite;Data Source=") +
                                    dir.filePath(QStringLiteral("t.db")),
                                &error))
        << error.toStdString();
    connection.exec(QStringLiteral("create table T (CYNo varchar(20), Qty float)"));
    connection.exec(QStringLiteral("insert into T values ('A1', 1.5), ('A2', 2.5), ('A3', 3)"));
    Query query(&connection);
    query.setSql(QStringLiteral("select * from T order by CYNo"));
    query.open();
    WorkingDataset cds;
    CreateWorkingDataset(query, cds);
    FillWorkingDataset(query, cds);

    DataGrid grid;
    GridColumn *tick = grid.addColumn(QStringLiteral("v1Column19"), QStringLiteral("SSel"));
    tick->setEditor(GridColumn::Editor::CheckBox);
    GridColumn *no = grid.addColumn(QStringLiteral("v1Column1"), QStringLiteral("cyno"));
    grid.setDataSet(&cds);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QAbstractItemModelTester tester(grid.proxyModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    const QModelIndex box = grid.viewIndex(1, tick);
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {},
                      grid.view()->visualRect(box).center());
    EXPECT_EQ(cds.recNo(), 1);
    EXPECT_TRUE(cds.fieldValue(WorkingDataset::SselName()).toBool());
    EXPECT_EQ(grid.cellText(1, no), QStringLiteral("A2"));

    // A rebuild drops the ticks and puts the grid on the first row.
    grid.sortBy(no, Qt::DescendingOrder);
    CreateWorkingDataset(query, cds);
    FillWorkingDataset(query, cds);
    EXPECT_EQ(grid.view()->model()->rowCount(), 3);
    EXPECT_EQ(grid.viewIndex(1, tick).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid.focusedRow(), cds.recNo());
    EXPECT_EQ(grid.proxyModel()->sourceRow(grid.view()->model()->index(0, 0)), 2);
}

} // namespace
