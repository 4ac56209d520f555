// The category tree window driven through its real widgets, on every engine.
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "reference/TfrmCPType.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class CategoryWindowTest : public DatabaseTest
{
protected:
    // Seeds two top-level rows, two under T1 and one under C1, each with an explicit CPOrder. The
    // window is opened only afterwards, so its first load already holds all five rows.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skipped engine has no database, so neither the insert nor the window is attempted.
        if (IsSkipped())
            return;
        // 面料 > 棉布 > 府绸 (ordered) ; 面料 > 化纤 ; 辅料 (second top level)
        exec(
            QStringLiteral("insert into CP_Type (CPID,CPParent,CPLevel,CPOrder,CPName,CPNo) values "
                           "('T1','-1',0,1,'面料','01'),('T2','-1',0,2,'辅料','02'),"
                           "('C1','T1',1,1,'棉布','0101'),('C2','T1',1,2,'化纤','0102'),"
                           "('L1','C1',2,1,'府绸','010101')"));
        window = std::make_unique<TfrmCPType>(nullptr, session.over(&connection()));
        window->show();
    }
    void TearDown() override
    {
        // The window works over connection(), so it goes before the base class closes the
        // database.
        window.reset();
        DatabaseTest::TearDown();
    }

    void exec(const QString &sql)
    {
        Query q(&connection());
        q.setSql(sql);
        q.execSql();
    }
    // Returns the first column of the first row, or an empty string when there are no rows.
    // count() turns that empty string into 0.
    QString value(const QString &sql)
    {
        Query q(&connection());
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? QString() : q.text(0, 0);
    }
    int count(const QString &sql) { return value(sql).toInt(); }

    QToolButton *button(const char *name)
    {
        return window->findChild<QToolButton *>(QString::fromLatin1(name));
    }
    QLineEdit *edit(const char *name)
    {
        return window->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    // A real mouse click on the tree node of a category.
    void clickCategory(const QString &id)
    {
        // The tree maps query rows to model indexes, so the category is found by scanning
        // treeQuery() for its CPID row.
        Query *rows = window->treeQuery();
        const int col = rows->fieldIndex(u"CPID");
        for (int r = 0; r < rows->recordCount(); ++r) {
            if (rows->text(r, col) == id) {
                DataTree *tree = window->tree();
                const QModelIndex idx = tree->indexOfRow(r);
                // Scrolling first keeps the node's rectangle inside the viewport, so the click
                // lands on it.
                tree->scrollTo(idx);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                                  tree->visualRect(idx).center());
                // The click must make the clicked row the query's current record, which the
                // window's handlers read.
                ASSERT_EQ(rows->fieldText(u"CPID"), id);
                return;
            }
        }
        // The id was not among the loaded rows, so no click happened.
        FAIL() << "no category " << id.toStdString();
    }
    void typeInto(const char *box, const QString &text)
    {
        // Chinese text arrives through an input method, not key by key.
        edit(box)->clear();
        edit(box)->insert(text);
    }

    TestContext session;
    std::unique_ptr<TfrmCPType> window;
    MessageRecorder messages;
};

// Only the first top-level node, 面料, is expanded, showing its two children. 棉布 below it stays
// closed, and the window starts in Opened mode.
TEST_P(CategoryWindowTest, OpensWithTheTreeAndTheFirstTopLevelExpandedOneLevel)
{
    DataTree *tree = window->tree();
    const QModelIndex top = tree->indexOfRow(0);
    EXPECT_EQ(tree->model()->data(top).toString(), QStringLiteral("面料"));
    EXPECT_TRUE(tree->isExpanded(top));
    EXPECT_EQ(tree->model()->rowCount(top), 2);
    const QModelIndex cotton = tree->model()->index(0, 0, top);
    EXPECT_EQ(tree->model()->data(cotton).toString(), QStringLiteral("棉布"));
    EXPECT_FALSE(tree->isExpanded(cotton));
    EXPECT_EQ(window->FEditMode, TfrmCPType::Opened);
}

// TBAdd under L1 shows L1's name as parent and empties the name box. Pressing save twice without
// retyping stores two rows with the same name. Their keys share everything but the last four
// digits, which differ by one, as in ...0001 and ...0002. Both sit at level 3, one below L1's
// level 2, with no CPOrder.
TEST_P(CategoryWindowTest, AddsTwoSubCategoriesInARowWithConsecutiveKeys)
{
    clickCategory(QStringLiteral("L1"));
    button("TBAdd")->click();
    EXPECT_EQ(edit("CPTopName")->text(), QStringLiteral("府绸"));
    EXPECT_TRUE(edit("CPName")->text().isEmpty());
    typeInto("CPName", QStringLiteral("精梳府绸"));
    typeInto("CPNo", QStringLiteral("01010101"));
    button("ToolButton1")->click();
    button("ToolButton1")->click();
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("保存成功!"), QStringLiteral("保存成功!")}));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));

    Query added(&connection());
    added.setSql(QStringLiteral("select * from CP_Type where CPParent='L1' order by CPID"));
    added.open();
    ASSERT_EQ(added.recordCount(), 2);
    const QString first = added.text(0, added.fieldIndex(u"CPID"));
    const QString second = added.text(1, added.fieldIndex(u"CPID"));
    EXPECT_TRUE(first.startsWith(QStringLiteral("CP")));
    EXPECT_EQ(second.right(4).toInt(), first.right(4).toInt() + 1);
    EXPECT_EQ(second.left(second.size() - 4), first.left(first.size() - 4));
    for (int r = 0; r < 2; ++r) {
        added.setRecNo(r);
        EXPECT_EQ(added.fieldValue(u"CPLevel").toInt(), 3);
        EXPECT_EQ(added.fieldText(u"CPName"), QStringLiteral("精梳府绸"));
        EXPECT_TRUE(added.fieldIsNull(u"CPOrder"));
    }

    // Not shown until 刷新; then the new ones, without an order, come before ordered siblings.
    exec(QStringLiteral("insert into CP_Type (CPID,CPParent,CPLevel,CPOrder,CPName,CPNo) values "
                        "('L2','C1',2,0,'AAA','x')"));
    // levelTwo collects the level-2 ids in tree order after the reload. L2, with order 0, comes
    // before L1, with order 1. The two new rows are at level 3 and not counted.
    button("TBRafresh")->click();
    Query *rows = window->treeQuery();
    QStringList levelTwo;
    for (int r = 0; r < rows->recordCount(); ++r)
        if (rows->value(r, rows->fieldIndex(u"CPLevel")).toInt() == 2)
            levelTwo << rows->text(r, rows->fieldIndex(u"CPID"));
    EXPECT_EQ(levelTwo, (QStringList{QStringLiteral("L2"), QStringLiteral("L1")}));
}

TEST_P(CategoryWindowTest, RenamesAndRecodesTheClickedCategory)
{
    // Clicking T2 first shows a top-level node leaves the parent box empty. Clicking C2 then
    // enters Editing and loads its parent and name.
    clickCategory(QStringLiteral("T2"));
    EXPECT_TRUE(edit("CPTopName")->text().isEmpty()); // a top-level category has no parent
    clickCategory(QStringLiteral("C2"));
    EXPECT_EQ(window->FEditMode, TfrmCPType::Editing);
    EXPECT_EQ(edit("CPTopName")->text(), QStringLiteral("面料"));
    EXPECT_EQ(edit("CPName")->text(), QStringLiteral("化纤"));
    // The name carries a quote and surrounding spaces. It is stored trimmed, with the quote kept.
    // The parent stays T1, and no row is added.
    typeInto("CPName", QStringLiteral("  O'Neil 化纤  "));
    typeInto("CPNo", QStringLiteral("0199"));
    button("ToolButton1")->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(value(QStringLiteral("select CPName from CP_Type where CPID='C2'")),
              QStringLiteral("O'Neil 化纤"));
    EXPECT_EQ(value(QStringLiteral("select CPNo from CP_Type where CPID='C2'")),
              QStringLiteral("0199"));
    EXPECT_EQ(value(QStringLiteral("select CPParent from CP_Type where CPID='C2'")),
              QStringLiteral("T1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type")), 5);
}

// Each case sets both boxes afresh and expects exactly one message. The name is checked before the
// code, so case two, with a name, reaches the code check. A code of spaces counts as empty. The
// third case passes both checks but fails because no node was clicked and TBAdd was not pressed.
TEST_P(CategoryWindowTest, RefusesIncompleteOrAimlessSaves)
{
    struct Case
    {
        QString name, code, message;
    };
    const QList<Case> cases{
        {QString(), QStringLiteral("01"), QStringLiteral("类别名称不能为空！")},
        {QStringLiteral("x"), QStringLiteral("   "), QStringLiteral("类别编码不能为空！")},
        // Nothing picked and no sub-category started: there is no row to save into.
        {QStringLiteral("x"), QStringLiteral("01"), QStringLiteral("请先选择类别或点击新增子类！")},
    };
    for (const Case &c : cases) {
        messages.clear();
        typeInto("CPName", c.name);
        typeInto("CPNo", c.code);
        button("ToolButton1")->click();
        EXPECT_EQ(messages.texts(), QStringList{c.message});
    }
    // None of the three refusals wrote a row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type")), 5);
}

TEST_P(CategoryWindowTest, DeletesOnlyUnusedLeavesAfterTheQuestion)
{
    // A product filed under C2 through CYType makes C2 a used category.
    exec(QStringLiteral("insert into CP_YDang (CYID,CYType,CYNo) values ('P1','C2','A1')"));
    struct Case
    {
        QString id;
        QStringList messages;
    };
    const QList<Case> refused{
        {QStringLiteral("T1"), {}}, // top level: silently kept
        {QStringLiteral("C1"), {QStringLiteral("已经定义子类不能删除！")}},
        {QStringLiteral("C2"), {QStringLiteral("已经有产品属于此类不能删除！")}},
    };
    // Each refused node is clicked and deleted. T1 raises no message at all, and the other two
    // each give their own refusal.
    for (const Case &c : refused) {
        messages.clear();
        clickCategory(c.id);
        button("TBDel")->click();
        EXPECT_EQ(messages.texts(), c.messages) << c.id.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type")), 5);

    // L1 is an unused leaf, so the question is asked. Answering No shows exactly that one question
    // and keeps all five rows.
    clickCategory(QStringLiteral("L1"));
    messages.clear();
    messages.answerNext(MsgAnswer::No);
    button("TBDel")->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("确定要删除数据吗？"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type")), 5);

    // Answering Yes removes only L1. The tree reloads with four rows and the first top-level node
    // open again.
    messages.answerNext(MsgAnswer::Yes);
    button("TBDel")->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type where CPID='L1'")), 0);
    // Reloaded, with the first top-level node open again.
    DataTree *tree = window->tree();
    EXPECT_EQ(window->treeQuery()->recordCount(), 4);
    EXPECT_TRUE(tree->isExpanded(tree->indexOfRow(0)));
}

TEST_P(CategoryWindowTest, NoSerialNumberRollsTheSaveBackBeforeItIsTold)
{
    // Records any message shown while the connection is inside a transaction. That list must stay
    // empty, so every message comes after the rollback.
    const MessagesShownWhile inTransaction(messages,
                                           [this] { return connection().inTransaction(); });
    clickCategory(QStringLiteral("C1"));
    button("TBAdd")->click();
    typeInto("CPName", QStringLiteral("新类"));
    typeInto("CPNo", QStringLiteral("9"));
    // With SY_MaxBH dropped, no serial number can be drawn for the new row under C1. Two messages
    // follow: the store's failure words as information titled 提示信息, then a second one. CP_Type
    // keeps its five rows.
    exec(QStringLiteral("drop table SY_MaxBH"));
    button("ToolButton1")->click();
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("无法生成流水号(CP)"),
                                             QStringLiteral("区最大号失败！")}));
    EXPECT_EQ(messages.shown().first().title, QStringLiteral("提示信息"));
    EXPECT_EQ(messages.shown().first().icon, MsgIcon::Information);
    EXPECT_TRUE(inTransaction.texts().isEmpty()) << inTransaction.texts().join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type")), 5);
    EXPECT_FALSE(connection().inTransaction());
}

// Down moves the current record without running the click handler, so the parent box still reads
// 棉布. The saved row, though, takes the newly focused row's CPID as its parent, not C1.
TEST_P(CategoryWindowTest, KeyboardMoveAfterAddMakesTheNewFocusTheParent)
{
    clickCategory(QStringLiteral("C1"));
    button("TBAdd")->click();
    // Moving with the keyboard does not run the click handler: the parent box keeps 棉布.
    DataTree *tree = window->tree();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    const QString focused = window->treeQuery()->fieldText(u"CPID");
    ASSERT_NE(focused, QStringLiteral("C1"));
    EXPECT_EQ(edit("CPTopName")->text(), QStringLiteral("棉布"));
    typeInto("CPName", QStringLiteral("子类"));
    typeInto("CPNo", QStringLiteral("7"));
    button("ToolButton1")->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from CP_Type where CPParent='") + focused +
                    QStringLiteral("' and CPName='子类'")),
              1);
}

VORN_ON_EVERY_ENGINE(CategoryWindowTest);

} // namespace
