// The archive's query view (kind 4) driven through its real widgets, on every engine.
#include "DbTestHelpers.h"
#include "GridDriver.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/GridLayout.h"
#include "common/WorkingDataset.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataTree.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "query/TfrmCPManageCX.h"
#include "query/TfrmYPCR.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Exercises TfrmCPManageCX as the archive's query view on each engine, through its real buttons,
// boxes, tree and grid. SetUp builds a tree of top categories T1 and T2, with C1 and C2 under T1.
// It adds five products: three in C1, one in C2 and one directly in T2. SetUp builds no window;
// each test calls open() with the read-only flag and stock-button setting it needs, and may call
// it again to replace the window. Helpers focus or double-click tree rows, type a code into CYID
// and press Return as a scanner does, and read the listed CYNo values back. MessageRecorder
// captures message boxes and supplies queued answers.
class QueryViewTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        QFile::remove(GridLayoutPath(QStringLiteral("样品列表查询"), QStringLiteral("样品管理")));
        Connection &c = connection();
        addCategory(c, QStringLiteral("T1"), QStringLiteral("-1"), 0, QStringLiteral("面料"), 1);
        addCategory(c, QStringLiteral("T2"), QStringLiteral("-1"), 0, QStringLiteral("辅料"), 2);
        addCategory(c, QStringLiteral("C1"), QStringLiteral("T1"), 1, QStringLiteral("棉布"), 1);
        addCategory(c, QStringLiteral("C2"), QStringLiteral("T1"), 1, QStringLiteral("化纤"), 2);
        addProduct(c, QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("A100"),
                   QStringLiteral("全棉府绸"));
        addProduct(c, QStringLiteral("P2"), QStringLiteral("C1"), QStringLiteral("A200"),
                   QStringLiteral("精梳府绸"));
        addProduct(c, QStringLiteral("P3"), QStringLiteral("C1"), QStringLiteral("A300"),
                   QStringLiteral("全棉帆布"));
        addProduct(c, QStringLiteral("P4"), QStringLiteral("C2"), QStringLiteral("X400"),
                   QStringLiteral("涤纶雪纺"));
        addProduct(c, QStringLiteral("P5"), QStringLiteral("T2"), QStringLiteral("F900"),
                   QStringLiteral("衬布"));
    }
    void TearDown() override
    {
        window.reset();
        DatabaseTest::TearDown();
    }
    void open(const QString &readOnlyFlag = QString(), bool stockShown = false)
    {
        // The window reads these settings when it is constructed, so they are set first; assigning
        // a new window destroys the one from an earlier open().
        session.session.readOnlyFlag = readOnlyFlag;
        session.settings.showStockButtons = stockShown;
        window = std::make_unique<TfrmCPManageCX>(nullptr, session.over(&connection()));
        window->show();
    }
    QLineEdit *box(const char *name)
    {
        return window->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    QToolButton *button(const char *name) { return window->button(QString::fromLatin1(name)); }
    // Focuses a category and double-clicks it, as the user does.
    void openCategory(const QString &id)
    {
        focusCategory(id);
        DataTree *view = window->tree();
        // The centre of the current row's rectangle; scrollTo in focusCategory keeps it on screen.
        const QPoint at = view->visualRect(view->currentIndex()).center();
        // Press and release come before the double-click, so the row is selected the way a real
        // double-click would select it.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    void focusCategory(const QString &id)
    {
        // A failed ASSERT here returns only from this helper, not from the test.
        ASSERT_TRUE(window->categories()->locate(u"CPID", id));
        window->tree()->scrollTo(window->tree()->currentIndex());
    }
    QString focusedCategory() { return window->categories()->fieldText(u"CPID"); }
    QStringList numbers()
    {
        QStringList n;
        WorkingDataset *p = window->products();
        const int col = p->fieldIndex(u"CYNo");
        // col stays -1 before any category is opened, and the result is then an empty list.
        for (int r = 0; col >= 0 && r < p->recordCount(); ++r)
            n << p->text(r, col);
        return n;
    }
    void scan(const QString &code)
    {
        box("CYID")->setText(code);
        // Return is what runs the scan lookup on the CYID box.
        QTest::keyClick(box("CYID"), Qt::Key_Return);
    }

    TestContext session;
    MessageRecorder messages;
    std::unique_ptr<TfrmCPManageCX> window;
};

TEST_P(QueryViewTest, ShowsOnlyWhatThisViewOffers)
{
    open();
    for (const char *b :
         {"TBRafresh", "ToolButton2", "ToolButton1", "ToolButton4", "ToolButton10", "TBClose"})
        EXPECT_TRUE(button(b)->isVisible()) << b;
    // The stock buttons are hidden by default; the next test shows them when showStockButtons is
    // set.
    for (const char *b : {"TBAdd", "ToolButton7", "ToolButton3", "TBDel", "ToolButton8",
                          "ToolButton9", "ToolButton5", "ToolButton6"})
        EXPECT_FALSE(button(b)->isVisible()) << b;
    EXPECT_EQ(button("ToolButton8")->text(), QStringLiteral("样品入库"));
    EXPECT_EQ(button("ToolButton9")->text(), QStringLiteral("样品出库"));
    for (const char *b :
         {"CYID", "CYNO", "CYName", "DefStr6", "defnote5", "DefStr7", "defstr1", "Edit1"})
        EXPECT_NE(box(b), nullptr) << b;
    // This view has no CYKZ box or Label11, and its grid header has no menu.
    EXPECT_EQ(box("CYKZ"), nullptr);
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("Label11")), nullptr);
    EXPECT_FALSE(window->grid()->headerMenuEnabled());
    // Columns 10 and 13 are hidden and also kept out of the column chooser, while column 23 is
    // still offered there.
    for (const char *c : {"v1Column10", "v1Column13"}) {
        GridColumn *col = window->grid()->column(QString::fromLatin1(c));
        EXPECT_FALSE(col->isVisible()) << c;
        EXPECT_TRUE(col->isHiddenFromChooser()) << c;
    }
    EXPECT_FALSE(window->grid()->column(QStringLiteral("v1Column23"))->isHiddenFromChooser());
}

TEST_P(QueryViewTest, StockActionsFollowTheSettingsAndNeverShowWhileBrowsingOnly)
{
    open(QString(), true);
    EXPECT_TRUE(button("ToolButton8")->isVisible());
    EXPECT_TRUE(button("ToolButton9")->isVisible());
    // Reopening with read-only flag "1" hides both stock buttons even though the setting shows
    // them.
    open(QStringLiteral("1"), true);
    EXPECT_FALSE(button("ToolButton8")->isVisible());
    EXPECT_FALSE(button("ToolButton9")->isVisible());
}

TEST_P(QueryViewTest, NothingIsFetchedAtFirstAndTheButtonsDoNothingOnAnEmptyList)
{
    // Nothing is listed until a category is refreshed or opened, so the buttons find no rows and
    // raise no message.
    open();
    EXPECT_TRUE(window->products()->isEmpty());
    box("CYName")->setText(QStringLiteral("府绸"));
    button("ToolButton2")->click();
    button("ToolButton1")->click();
    button("ToolButton4")->click();
    button("ToolButton10")->click();
    EXPECT_TRUE(window->products()->isEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_P(QueryViewTest, RefreshListsTheFocusedCategoryAndTheGridStaysOnTheFirstRow)
{
    open();
    focusCategory(QStringLiteral("C1"));
    // Refresh lists the focused category without a double-click.
    button("TBRafresh")->click();
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A100"), QStringLiteral("A200"),
                                      QStringLiteral("A300")}));
    EXPECT_EQ(window->products()->recNo(), 0);
    EXPECT_EQ(focusedCategory(), QStringLiteral("C1"));
    // Typing in CYName refilters at once: 府绸 is in the names of P1 and P2 but not P3.
    box("CYName")->setText(QStringLiteral("府绸"));
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A100"), QStringLiteral("A200")}));
    EXPECT_EQ(window->products()->recNo(), 0);
    // Opening T2 lists only P5, the one product placed directly in it.
    openCategory(QStringLiteral("T2"));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("F900")});
}

TEST_P(QueryViewTest, AScanPicksTheProductOutOfTheListAndMovesTheTree)
{
    open();
    // Before any category: nothing listed, the tree goes to the product's category.
    scan(QStringLiteral("P4"));
    EXPECT_TRUE(numbers().isEmpty());
    EXPECT_EQ(focusedCategory(), QStringLiteral("C2"));
    EXPECT_TRUE(box("CYID")->text().isEmpty());

    openCategory(QStringLiteral("C1"));
    // The spaces around the code are ignored, and P2 is found.
    scan(QStringLiteral(" P2 "));
    EXPECT_EQ(numbers(), QStringList{QStringLiteral("A200")});
    EXPECT_EQ(focusedCategory(), QStringLiteral("C1"));
    // A product of another category empties the list and moves the tree there.
    scan(QStringLiteral("P5"));
    EXPECT_TRUE(numbers().isEmpty());
    EXPECT_EQ(focusedCategory(), QStringLiteral("T2"));
    // A code no product has empties the list and leaves the tree.
    openCategory(QStringLiteral("C1"));
    scan(QStringLiteral("NOPE"));
    EXPECT_TRUE(numbers().isEmpty());
    EXPECT_EQ(focusedCategory(), QStringLiteral("C1"));
    // A quote in the code is only a character.
    scan(QStringLiteral("P1' or '1'='1"));
    EXPECT_TRUE(numbers().isEmpty());
    // A change of a search box replaces the scan's filter.
    box("CYName")->setText(QStringLiteral("全棉"));
    // 全棉 begins the names of P1 and P3, so both are listed.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A100"), QStringLiteral("A300")}));
    // The number box has no Enter action here.
    box("CYNO")->setText(QStringLiteral("X400"));
    QTest::keyClick(box("CYNO"), Qt::Key_Return);
    EXPECT_TRUE(numbers().isEmpty());
}

TEST_P(QueryViewTest, TheDeleteKeyDeletesAfterAskingUnlessBrowsingOnly)
{
    // With read-only flag "1", Delete neither asks nor removes anything.
    open(QStringLiteral("1"));
    openCategory(QStringLiteral("C1"));
    window->grid()->view()->setFocus();
    messages.answerNext(MsgAnswer::Yes);
    QTest::keyClick(window->grid()->view(), Qt::Key_Delete);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(numbers().size(), 3);

    open();
    openCategory(QStringLiteral("C1"));
    window->grid()->view()->setFocus();
    messages.answerNext(MsgAnswer::Yes);
    QTest::keyClick(window->grid()->view(), Qt::Key_Delete);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("确定要删除数据吗？")});
    // The first row, P1, was current, so it is the one deleted: from the list and, as the count
    // below shows, from CP_YDang.
    EXPECT_EQ(numbers(), (QStringList{QStringLiteral("A200"), QStringLiteral("A300")}));
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CP_YDang where CYID='P1'"))
                  .toInt(),
              0);
}

TEST_P(QueryViewTest, TheStockActionsOpenTheStockWindowForTheCurrentProduct)
{
    struct Case
    {
        const char *button;
        QString direction, quantityCaption;
    };
    const Case cases[] = {
        {"ToolButton8", QStringLiteral("入库"), QStringLiteral("入库数量")},
        {"ToolButton9", QStringLiteral("出库"), QStringLiteral("出库数量")},
    };
    // The operator name is what the booked movement carries as Filler.
    session.session.operatorName = QStringLiteral("柜台");
    open(QString(), true);
    openCategory(QStringLiteral("C1"));
    // P2 is made current, the product the stock window is opened for.
    ASSERT_TRUE(window->products()->locate(u"CYID", QStringLiteral("P2")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        QString sample, direction, caption;
        int booked = -1, listed = -1;
        // The callback runs while the stock dialog is open and click() is still waiting on it, so
        // its state is read there and TBCloseClick ends it.
        whenModalShown([&](QDialog *d) {
            auto *stock = qobject_cast<TfrmYPCR *>(d);
            // A failed ASSERT returns only from the lambda; the values stay empty and the EXPECTs
            // after the click then fail.
            ASSERT_NE(stock, nullptr);
            sample = stock->FSampleID;
            direction = stock->FMoveType;
            caption = stock->grid()->column(QStringLiteral("cxGridDBColumn5"))->caption();
            listed = stock->movements()->recordCount();
            // While the dialog is open, one movement row is already booked for P2 with this
            // direction and operator.
            booked = scalar(connection(),
                            QStringLiteral("select count(*) from CK_YP_CR where CYID='P2' and "
                                           "CRType=? and Filler='柜台'"),
                            {c.direction})
                         .toInt();
            stock->TBCloseClick();
        });
        button(c.button)->click();
        EXPECT_EQ(sample, QStringLiteral("P2"));
        EXPECT_EQ(direction, c.direction);
        EXPECT_EQ(caption, c.quantityCaption);
        EXPECT_EQ(listed, 1);
        EXPECT_EQ(booked, 1);
        // Left by 关闭 without a date: the movement is gone again.
        EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CK_YP_CR")).toInt(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_P(QueryViewTest, NoBookingWhileBrowsingOnlyOrWithNoProductListed)
{
    // Asked by name, as automation could, the hidden actions still book nothing.
    for (const QString &flag : {QStringLiteral("1"), QString()}) {
        // Flag "1" is browsing-only with C1 listed; the empty flag allows stock but lists no
        // product, so each guard is tested alone.
        open(flag, true);
        if (flag.isEmpty())
            EXPECT_TRUE(window->products()->isEmpty());
        else
            openCategory(QStringLiteral("C1"));
        bool opened = false;
        // The zero-delay timer is queued before the calls; if a handler opened a modal dialog,
        // that dialog's event loop would fire the timer, which records it and rejects it.
        // Otherwise processEvents fires the timer after the calls, and it finds no dialog.
        QTimer::singleShot(0, window.get(), [&opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        // invokeMethod by name reaches the handler without the hidden button, as long as the
        // handler is a slot or invokable.
        QMetaObject::invokeMethod(window.get(), "ToolButton8Click");
        QMetaObject::invokeMethod(window.get(), "ToolButton9Click");
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened) << flag.toStdString();
        EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from CK_YP_CR")).toInt(), 0);
    }
}

// Instantiates every test above once for each database engine.
VORN_ON_EVERY_ENGINE(QueryViewTest);

} // namespace
