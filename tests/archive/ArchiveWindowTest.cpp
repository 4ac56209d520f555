// The product archive window (kind 2) driven through its real widgets, on every engine.
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "XlsReadBack.h"
#include "archive/TfrmCPAdd.h"
#include "archive/TfrmCPManage.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataTree.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Calls `seen` for each event of one type a widget receives.
class EventWatch : public QObject
{
public:
    // The watch is a child of the widget, so it is destroyed along with the widget if it is not
    // deleted first.
    EventWatch(QWidget *widget, QEvent::Type type, std::function<void()> seen)
        : QObject(widget), m_type(type), m_seen(std::move(seen))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen();
        // Returning false lets every event through, so the widget still paints as usual.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// Each test opens its own window with open(). The fixture only fills the tree with two top
// categories, a three-level branch and five products spread over it.
class ArchiveWindowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // This removes the layout that CloseStoresTheLayout saves, so its hidden column does not
        // carry into the next test.
        QFile::remove(GridLayoutPath(QStringLiteral("样品列表YT"), QStringLiteral("样品管理")));
        Connection &c = connection();
        // 面料 > 棉布 > 府绸 ; 面料 > 化纤 ; 辅料
        addCategory(c, QStringLiteral("T1"), QStringLiteral("-1"), 0, QStringLiteral("面料"), 1);
        addCategory(c, QStringLiteral("T2"), QStringLiteral("-1"), 0, QStringLiteral("辅料"), 2);
        addCategory(c, QStringLiteral("C1"), QStringLiteral("T1"), 1, QStringLiteral("棉布"), 1);
        addCategory(c, QStringLiteral("C2"), QStringLiteral("T1"), 1, QStringLiteral("化纤"), 2);
        addCategory(c, QStringLiteral("L1"), QStringLiteral("C1"), 2, QStringLiteral("府绸"), 1);
        addProduct(c, QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("A100"),
                   QStringLiteral("全棉府绸"));
        addProduct(c, QStringLiteral("P2"), QStringLiteral("L1"), QStringLiteral("A1234"),
                   QStringLiteral("精梳府绸"));
        addProduct(c, QStringLiteral("P3"), QStringLiteral("C1"), QStringLiteral("A300"),
                   QStringLiteral("全棉帆布"));
        addProduct(c, QStringLiteral("P4"), QStringLiteral("C2"), QStringLiteral("X1234Y"),
                   QStringLiteral("涤纶雪纺"));
        addProduct(c, QStringLiteral("P5"), QStringLiteral("T2"), QStringLiteral("F900"),
                   QStringLiteral("衬布"));
        // Without a price is priced; a price of 0 is not.
        execWith(c, QStringLiteral("update CP_YDang set CYPriceKg=null where CYID='P2'"));
        // So in C1's sub-tree P1 and P2 count as priced and P3 as unpriced, which gives the 2 and
        // 1 that the listing tests expect.
        execWith(c, QStringLiteral("update CP_YDang set CYPriceKg=0 where CYID='P3'"));
    }
    void TearDown() override
    {
        window.reset();
        DatabaseTest::TearDown();
    }

    // Assigning to window destroys any earlier window, so open can be called again within one
    // test. The flag "1" is what the read-only test passes.
    void open(const QString &readOnlyFlag = QString())
    {
        session.session.readOnlyFlag = readOnlyFlag;
        session.session.connectionString = db().connectionString();
        window = std::make_unique<TfrmCPManage>(nullptr, session.over(&connection()));
        window->show();
    }
    template <class T = QLineEdit> T *child(const char *name)
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    QToolButton *button(const char *name) { return child<QToolButton>(name); }
    // Focuses a category in the tree and double-clicks it, as the user does.
    void openCategory(const QString &id)
    {
        WorkingDataset *tree = window->categories();
        // A failed ASSERT here leaves only this helper, so the calling test carries on and fails
        // at its own checks.
        ASSERT_TRUE(tree->locate(u"CPID", id)) << id.toStdString();
        DataTree *view = window->tree();
        const QModelIndex idx = view->indexOfRow(tree->recNo());
        view->scrollTo(idx);
        const QPoint at = view->visualRect(idx).center();
        // A press and release first make the row current, then the double-click opens the
        // category. The last check confirms that the tree landed on the requested row.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(tree->fieldText(u"CPID"), id);
    }
    // This gives the CYNo of every row in grid order, which is what most checks compare.
    QStringList numbers()
    {
        QStringList n;
        WorkingDataset *p = window->products();
        for (int r = 0; r < p->recordCount(); ++r)
            n << p->text(r, p->fieldIndex(u"CYNo"));
        return n;
    }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    // The scan and number boxes are driven by Return, so the key press follows the text. Setting
    // CYID's text alone, as ScanAndNumberSearch does, leaves the list as it was.
    void enter(const char *box, const QString &text)
    {
        QLineEdit *e = child(box);
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    QVariant value(const QString &sql) { return scalar(connection(), sql); }

    TestContext session;
    MessageRecorder messages;
    std::unique_ptr<TfrmCPManage> window;
};

TEST_P(ArchiveWindowTest, StartsWithAnEmptyListBoundToEveryColumn)
{
    open();
    WorkingDataset *p = window->products();
    EXPECT_TRUE(p->isEmpty());
    // The list is bound to its columns before any category is open, including the tick field SSel.
    for (const char *f : {"CYNo", "CPName", "Price7", "CYColorEng", "TPFlag", "SSel"})
        EXPECT_TRUE(p->hasField(QString::fromLatin1(f))) << f;
    EXPECT_TRUE(label("Label11").isEmpty());
    EXPECT_TRUE(label("Label12").isEmpty());
    DataTree *tree = window->tree();
    const QModelIndex top = tree->model()->index(0, 0);
    // Only the top level of the tree starts expanded: T1's first child, C1, is shown collapsed.
    EXPECT_TRUE(tree->isExpanded(top));
    EXPECT_FALSE(tree->isExpanded(tree->model()->index(0, 0, top)));
    child("CYName")->setText(QStringLiteral("府绸")); // the boxes filter at once, on nothing
    EXPECT_TRUE(p->isEmpty());
    // An empty list: export, delete and a click do nothing.
    button("ToolButton1")->click();
    button("TBDel")->click();
    EXPECT_TRUE(messages.empty());
}

TEST_P(ArchiveWindowTest, ACategoryListsItsSubTreeCountsAndEndsOnTheLastRow)
{
    open();
    openCategory(QStringLiteral("C1"));
    // The list covers C1's whole sub-tree, so L1's P2 (A1234) sits between P1 and P3, while C2's
    // and T2's products are left out.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A100"), QStringLiteral("A1234"),
                                      QStringLiteral("A300")}));
    EXPECT_EQ(label("Label11"), QStringLiteral("定价样品数量:2"));
    EXPECT_EQ(label("Label12"), QStringLiteral("未定价样品数量:1"));
    // Record 2 is the third and last row, A300, whose category name is 棉布.
    EXPECT_EQ(window->products()->recNo(), 2);
    EXPECT_EQ(window->products()->fieldText(u"CPName"), QStringLiteral("棉布"));
    EXPECT_FALSE(child<QLabel>("Panel2")->isVisible()) << "the busy notice is gone again";
}

// A server's rows are listed while the rest is still coming: the grid paints the rows so far
// under the busy notice, then every row once the last has arrived.
TEST_P(ArchiveWindowTest, ALargeCategoryIsListedWhileItsRowsAreStillComing)
{
    // This adds 3000 products to C2 with price i % 2, that is 1500 at 1 and 1500 at 0. With P4
    // that makes 3001 rows, 1501 priced and 1500 unpriced.
    connection().exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
        "insert into CP_YDang (CYID, CYType, CYNo, CYName, CYPriceKg) "
        "select 'Q' || i, 'C2', 'N' || (10000 + i), '批量' || i, i % 2 from n"));
    open();
    struct Painted
    {
        int rows;
        bool busy;
    };
    QList<Painted> painted;
    QWidget *viewport = window->findChild<QAbstractItemView *>(QStringLiteral("Tv1"))->viewport();
    // Each paint of the grid records how many rows the list held and whether the busy notice was
    // showing.
    auto *watch = new EventWatch(viewport, QEvent::Paint, [&] {
        painted.append({window->products()->recordCount(), child<QLabel>("Panel2")->isVisible()});
        // The user closes the window while the rows are arriving: the window system's close
        // comes in while the window paints the rows so far.
        if (painted.size() == 1 && painted.first().busy) {
            QCloseEvent close;
            QCoreApplication::sendEvent(window->windowHandle(), &close);
        }
    });
    openCategory(QStringLiteral("C2"));
    // The watch is removed before the checks so that later paints no longer append to painted.
    delete watch;
    EXPECT_TRUE(window->isVisible()) << "the window stays until the last row is in";
    ASSERT_EQ(window->products()->recordCount(), 3001);
    EXPECT_EQ(label("Label11"), QStringLiteral("定价样品数量:1501"));
    EXPECT_EQ(label("Label12"), QStringLiteral("未定价样品数量:1500"));
    EXPECT_FALSE(child<QLabel>("Panel2")->isVisible());
    const bool partly = std::any_of(painted.begin(), painted.end(), [](const Painted &p) {
        return p.rows > 0 && p.rows < 3001 && p.busy;
    });
    // partly is true only when some paint showed more than none but fewer than all rows under the
    // busy notice.
    EXPECT_EQ(partly, isPostgres()) << "SQLite lists its rows when it has read them all";
    // Then the close asked for meanwhile is carried out.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->isVisible(), !isPostgres());
}

TEST_P(ArchiveWindowTest, SearchBoxesNarrowTheFetchedRowsAndAFetchShowsThemAll)
{
    open();
    // T1 lists four products, P1 to P4 from its sub-tree, without T2's P5.
    openCategory(QStringLiteral("T1"));
    ASSERT_EQ(numbers().size(), 4);
    WorkingDataset *p = window->products();
    p->setRecNo(0);
    p->setFieldValue(u"SSel", true);
    // Both words must appear, so only 精梳府绸 (A1234) is left, and the price counts follow the
    // narrowed rows.
    child("CYName")->setText(QStringLiteral("府绸 精梳"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("A1234")});
    EXPECT_EQ(label("Label11"), QStringLiteral("定价样品数量:1"));
    child("CYName")->setText(QStringLiteral("府绸"));
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A100"), QStringLiteral("A1234")}));
    // Row 0 was ticked before the rebuilds. The narrowed two-row list ends on its last row, index
    // 1.
    EXPECT_FALSE(p->fieldValue(u"SSel").toBool()) << "a rebuild clears the ticks";
    EXPECT_EQ(p->recNo(), 1);
    // A fetch shows all it fetched, while the box still holds its text.
    openCategory(QStringLiteral("C1"));
    EXPECT_EQ(numbers().size(), 3);
    // ToolButton2 applies the box's 府绸 to the three fetched rows, which leaves A100 and A1234.
    button("ToolButton2")->click();
    EXPECT_EQ(numbers().size(), 2);
}

TEST_P(ArchiveWindowTest, ScanAndNumberSearch)
{
    open();
    openCategory(QStringLiteral("C1"));
    enter("CYID", QStringLiteral("   "));
    EXPECT_EQ(numbers().size(), 3) << "a blank scan does nothing";
    // Spaces are trimmed and the key is looked up across all categories, so P4 from C2 replaces
    // C1's list and the box empties for the next scan.
    enter("CYID", QStringLiteral(" P4 "));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("X1234Y")});
    EXPECT_TRUE(child("CYID")->text().isEmpty());
    EXPECT_EQ(label("Label11"), QStringLiteral("定价样品数量:2")) << "a scan keeps the counts";
    enter("CYID", QStringLiteral("A300")); // a scanned number finds the product too
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("A300")});

    child("CYID")->setText(QStringLiteral("leftover"));
    enter("CYNO", QStringLiteral("234"));
    EXPECT_EQ(child("CYID")->text(), QStringLiteral("leftover"))
        << "three characters fetch nothing";
    // Four characters search every category by part of the number. A1234 in L1 and X1234Y in C2
    // match, and unlike a scan this recalculates the counts: both are priced, so 2 and 0.
    enter("CYNO", QStringLiteral("1234"));
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A1234"), QStringLiteral("X1234Y")}));
    EXPECT_TRUE(child("CYID")->text().isEmpty());
    EXPECT_EQ(child("CYNO")->text(), QStringLiteral("1234"));
    EXPECT_EQ(label("Label11"), QStringLiteral("定价样品数量:2"));
    EXPECT_EQ(label("Label12"), QStringLiteral("未定价样品数量:0"));
}

TEST_P(ArchiveWindowTest, RefreshGoesToTheFirstCategory)
{
    open();
    openCategory(QStringLiteral("T2"));
    ASSERT_EQ(numbers(), QStringList{QStringLiteral("F900")});
    // Refresh rebuilds the tree and opens its first category, T1, whatever was open before,
    // listing its four products.
    button("TBRafresh")->click();
    EXPECT_EQ(window->categories()->fieldText(u"CPID"), QStringLiteral("T1"));
    EXPECT_EQ(numbers().size(), 4);
}

TEST_P(ArchiveWindowTest, ReadOnlyHidesTheEditingButtonsAndTheDeleteKeyDeletesNothing)
{
    open(QStringLiteral("1"));
    for (const char *b :
         {"TBAdd", "TBDel", "ToolButton3", "ToolButton5", "TBImport", "TBBatchUpload"})
        EXPECT_FALSE(button(b)->isVisible()) << b;
    EXPECT_TRUE(button("ToolButton7")->isVisible());
    EXPECT_FALSE(button("ToolButton6")->isVisible()) << "图片下载 stays hidden";
    openCategory(QStringLiteral("C1"));
    // A Yes is queued so that the deletion would go ahead if the key asked. No question and all
    // five products still in the table show that it never asks.
    messages.answerNext(MsgAnswer::Yes);
    window->grid()->view()->setFocus();
    QTest::keyClick(window->grid()->view(), Qt::Key_Delete);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(numbers().size(), 3);
    EXPECT_EQ(value(QStringLiteral("select count(*) from CP_YDang")).toInt(), 5);
}

// 导入 and 批量上传 stand beside 导出 and 图片上传 unless VORN.ini switches them off; a file
// choice that is cancelled opens nothing.
TEST_P(ArchiveWindowTest, TheImportButtonsShowUnlessSwitchedOff)
{
    open();
    EXPECT_TRUE(button("TBImport")->isVisible());
    EXPECT_TRUE(button("TBBatchUpload")->isVisible());
    // A FileChooser given no answer cancels each dialog, so each button asks once and opens
    // nothing.
    FileChooser files; // no answer: cancelled
    button("TBImport")->click();
    button("TBBatchUpload")->click();
    ASSERT_EQ(files.asked().size(), 2);
    // Only the import button's filter is checked. It is a caption and pattern list separated by
    // pipes.
    EXPECT_EQ(files.asked()[0].filter,
              QStringLiteral("表格文件(*.xlsx *.xls *.csv)|*.xlsx;*.xls;*.csv|全部(*.*)|*.*"));
    EXPECT_TRUE(messages.empty());
    window.reset();
    // The window is destroyed before the setting changes, and the new window takes the setting up
    // when it opens.
    session.settings.showImport = false;
    open();
    EXPECT_FALSE(button("TBImport")->isVisible());
    EXPECT_FALSE(button("TBBatchUpload")->isVisible());
}

TEST_P(ArchiveWindowTest, DeleteAsksAndKeepsProductsWithHistory)
{
    open();
    openCategory(QStringLiteral("C1"));
    WorkingDataset *p = window->products();
    p->setRecNo(0); // A100
    // The Delete key on the grid asks first, and answering No leaves all three rows.
    messages.answerNext(MsgAnswer::No);
    window->grid()->view()->setFocus();
    QTest::keyClick(window->grid()->view(), Qt::Key_Delete);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确定要删除数据吗？")});
    EXPECT_EQ(messages.last().buttons, MsgButtons::YesNo);
    EXPECT_EQ(numbers().size(), 3);

    messages.clear();
    messages.answerNext(MsgAnswer::Yes);
    button("TBDel")->click();
    // With Yes, A100 leaves both the grid and CP_YDang.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A1234"), QStringLiteral("A300")}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from CP_YDang where CYID='P1'")).toInt(), 0);

    // A CP_YDang_KHGet row ties P2 to a customer, which blocks its deletion after the question has
    // been answered.
    execWith(
        connection(),
        QStringLiteral("insert into CP_YDang_KHGet (CKID, CKNO, CYID) values ('K1','N1','P2')"));
    p->setRecNo(0); // A1234, taken by a customer
    messages.clear();
    messages.answerNext(MsgAnswer::Yes);
    button("TBDel")->click();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("确定要删除数据吗？"),
                                             QStringLiteral("已经有拿样或出入库记录不能删除！")}));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_EQ(numbers().size(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from CP_YDang where CYID='P2'")).toInt(), 1);

    // A row without a key only leaves the grid.
    const int before = value(QStringLiteral("select count(*) from CP_YDang")).toInt();
    p->append();
    p->setFieldValue(u"CYNo", QStringLiteral("LOCAL"));
    p->post();
    messages.answerNext(MsgAnswer::Yes);
    button("TBDel")->click();
    EXPECT_EQ(numbers().size(), 2);
    EXPECT_EQ(value(QStringLiteral("select count(*) from CP_YDang")).toInt(), before);
}

TEST_P(ArchiveWindowTest, AddCopyAndEditMirrorTheSavedRowInTheGrid)
{
    open();
    openCategory(QStringLiteral("C2"));
    // This queues a handler for the next modal TfrmCPAdd dialog. It types the number, if one is
    // given, and the colour into row 0 and saves, and each save shows one 保存成功！.
    auto answer = [](const QString &number, const QString &colour) {
        whenModalShown([number, colour](QDialog *d) {
            auto *entry = qobject_cast<TfrmCPAdd *>(d);
            ASSERT_NE(entry, nullptr);
            if (!number.isEmpty())
                typeIntoCell(entry->grid(), 0, QStringLiteral("v1Column1"), number);
            typeIntoCell(entry->grid(), 0, QStringLiteral("v1Column9"), colour);
            entry->ToolButton1Click();
        });
    };
    answer(QStringLiteral("N-1"), QStringLiteral("白色"));
    button("TBAdd")->click();
    WorkingDataset *p = window->products();
    // The new product joins the open category C2 at the end of the list and becomes the current
    // row. Its generated key is read back to check the stored row.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("X1234Y"), QStringLiteral("N-1")}));
    EXPECT_EQ(p->fieldText(u"CPName"), QStringLiteral("化纤"));
    EXPECT_EQ(p->fieldText(u"CYType"), QStringLiteral("C2"));
    EXPECT_EQ(p->fieldText(u"CYColor"), QStringLiteral("白色"));
    const QString newKey = p->fieldText(u"CYID");
    EXPECT_EQ(value(QStringLiteral("select CYNo from CP_YDang where CYID='") + newKey +
                    QStringLiteral("'"))
                  .toString(),
              QStringLiteral("N-1"));

    answer(QStringLiteral("N-2"), QStringLiteral("黑色"));
    // The copy is made while N-1 is the current row. Only the number and colour are typed, and it
    // gets a key of its own.
    button("ToolButton7")->click(); // copy of N-1
    EXPECT_EQ(numbers().size(), 3);
    EXPECT_EQ(p->fieldText(u"CYNo"), QStringLiteral("N-2"));
    EXPECT_NE(p->fieldText(u"CYID"), newKey);

    // A product found by scanning is edited in its own category.
    enter("CYID", QStringLiteral("P1"));
    answer(QString(), QStringLiteral("藏青"));
    // Editing leaves P1 in C1 even though C2 was the open category, and the grid shows the saved
    // colour.
    button("ToolButton3")->click();
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("A100")});
    EXPECT_EQ(p->fieldText(u"CYColor"), QStringLiteral("藏青"));
    EXPECT_EQ(p->fieldText(u"CPName"), QStringLiteral("棉布"));
    EXPECT_EQ(value(QStringLiteral("select CYType from CP_YDang where CYID='P1'")).toString(),
              QStringLiteral("C1"));
    // There is one 保存成功！ for each save: the add, the copy and the edit.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("保存成功！"), QStringLiteral("保存成功！"),
                           QStringLiteral("保存成功！")}));
}

TEST_P(ArchiveWindowTest, ExportWritesTheGridAsItShows)
{
    // readBack relies on python3-xlrd, so the test is skipped without it.
    if (!xlsreadback::xlrdAvailable())
        GTEST_SKIP() << "python3-xlrd is not installed";
    open();
    openCategory(QStringLiteral("C1"));
    QTemporaryDir dir;
    FileChooser files;
    // The save dialog is answered with this path, and the window proposes 样品档案 as the name.
    files.chooseSave(dir.filePath(QStringLiteral("样品档案.xls")));
    button("ToolButton1")->click();
    ASSERT_EQ(files.asked().size(), 1);
    EXPECT_EQ(files.asked()[0].proposedName, QStringLiteral("样品档案"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("成功导出!")});
    const QJsonArray rows = xlsreadback::readBack(dir.filePath(QStringLiteral("样品档案.xls")));
    // The sheet holds a header row plus C1's three products.
    ASSERT_EQ(rows.size(), 4);
    const QJsonArray header = rows[0].toArray();
    QStringList captions;
    for (const QJsonValue &c : header)
        captions << c.toObject()[QStringLiteral("v")].toString();
    EXPECT_EQ(
        captions.mid(0, 5),
        (QStringList{QStringLiteral("选择"), QStringLiteral("类型"), QStringLiteral("库位位置"),
                     QStringLiteral("常规品名"), QStringLiteral("产品编号")}));
    EXPECT_FALSE(captions.contains(QStringLiteral("公斤价"))) << "hidden columns stay out";
    // Indices count from 0. Row 1, column 4 is the first product's 产品编号, A100, and row 3, column 3
    // is the third product's 常规品名, 全棉帆布.
    EXPECT_EQ(xlsreadback::cellValue(rows, 1, 4).toString(), QStringLiteral("A100"));
    EXPECT_EQ(xlsreadback::cellValue(rows, 3, 3).toString(), QStringLiteral("全棉帆布"));
}

TEST_P(ArchiveWindowTest, CloseStoresTheLayout)
{
    open();
    // Hiding a column makes the stored layout differ from the default, and the close must write
    // it.
    window->grid()->column(QStringLiteral("v1Column4"))->setVisible(false);
    button("TBClose")->click();
    EXPECT_TRUE(
        QFile::exists(GridLayoutPath(QStringLiteral("样品列表YT"), QStringLiteral("样品管理"))));
    // The reopened window reads the layout back and keeps the column hidden.
    open();
    EXPECT_FALSE(window->grid()->column(QStringLiteral("v1Column4"))->isVisible());
}

VORN_ON_EVERY_ENGINE(ArchiveWindowTest);

} // namespace
