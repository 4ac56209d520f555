// The category window on an empty database, as a new user meets it, and its proportions.
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/FormKit.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "reference/TfrmCPType.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class CategoryFirstRunTest : public DatabaseTest
{
protected:
    // The window is built over connection(), so it is destroyed first, before the base class tears
    // the database down under it.
    void TearDown() override
    {
        window.reset();
        DatabaseTest::TearDown();
    }
    void open()
    {
        // The window has no parent widget and works on the test database through session.over().
        // Each test calls this itself, so the first load sees CP_Type as the test left it.
        window = std::make_unique<TfrmCPType>(nullptr, session.over(&connection()));
        window->show();
    }
    // Drives the real buttons in the order a user would. TBAdd starts a new category under the
    // current node, or a top-level one on an empty tree. The two boxes are then refilled, and
    // ToolButton1 saves.
    void addCategory(const QString &name, const QString &code)
    {
        window->findChild<QToolButton *>(QStringLiteral("TBAdd"))->click();
        auto *nameBox = window->findChild<QLineEdit *>(QStringLiteral("CPName"));
        auto *codeBox = window->findChild<QLineEdit *>(QStringLiteral("CPNo"));
        nameBox->clear();
        nameBox->insert(name);
        codeBox->clear();
        codeBox->insert(code);
        window->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
    }
    // Each stored category becomes "name|parent|level", sorted by level so a top-level row comes
    // first. For example, the first save below reads "面料|-1|0".
    QStringList rows()
    {
        Query q(&connection());
        q.setSql(QStringLiteral("select CPName, CPParent, CPLevel from CP_Type order by CPLevel"));
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.text(r, 0) + QLatin1Char('|') + q.text(r, 1) + QLatin1Char('|') + q.text(r, 2);
        return out;
    }

    // Collects the messages the window raises, so tests compare their texts and can clear them
    // between steps.
    TestContext session;
    std::unique_ptr<TfrmCPType> window;
    MessageRecorder messages;
};

// On an empty tree, the first save has no parent and gets parent "-1" and level 0. After it, the
// tree reloads with that row current, so the next add hangs under it at level 1.
TEST_P(CategoryFirstRunTest, AnEmptyTreeGetsItsFirstTopLevelCategory)
{
    open();
    EXPECT_EQ(window->treeQuery()->recordCount(), 0);
    addCategory(QStringLiteral("面料"), QStringLiteral("01"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("面料|-1|0")});
    // It shows at once and is the parent of what is added next.
    ASSERT_EQ(window->treeQuery()->recordCount(), 1);
    EXPECT_EQ(window->tree()->model()->data(window->tree()->indexOfRow(0)).toString(),
              QStringLiteral("面料"));
    messages.clear();
    addCategory(QStringLiteral("棉布"), QStringLiteral("0101"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功!")});
    const QStringList saved = rows();
    ASSERT_EQ(saved.size(), 2);
    // The parent column holds the first category's generated key, so only its "CP" prefix and the
    // level suffix are checked.
    EXPECT_TRUE(saved[1].startsWith(QStringLiteral("棉布|CP"))) << saved[1].toStdString();
    EXPECT_TRUE(saved[1].endsWith(QStringLiteral("|1")));
}

TEST_P(CategoryFirstRunTest, TheTreeTakesTheRoomAndTheWindowHasItsOwnIcon)
{
    open();
    QMdiArea area;
    // The area is 1280 by 800 and the window is maximized inside it. The tree must then be more
    // than twice as wide as Panel1.
    area.resize(1280, 800);
    QMdiSubWindow *sub = area.addSubWindow(window.get());
    area.show();
    sub->showMaximized();
    QApplication::processEvents();
    const int tree = window->tree()->width();
    const int panel = window->findChild<QWidget *>(QStringLiteral("Panel1"))->width();
    EXPECT_GT(tree, 2 * panel) << "tree " << tree << ", panel " << panel;
    // The boxes keep a size that fits the codes and names; they do not stretch across.
    EXPECT_LT(window->findChild<QLineEdit *>(QStringLiteral("CPName"))->width(), 400);
    // Not the toolkit's logo: the module's own picture, on the window and its MDI frame.
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->windowIcon().cacheKey(), FormKit::moduleIcon().cacheKey());
    EXPECT_EQ(sub->windowIcon().cacheKey(), FormKit::moduleIcon().cacheKey());
    // The stack-owned area would delete its subwindow and the window with it. Taking the window
    // out and clearing its parent leaves its deletion to the unique_ptr alone.
    area.removeSubWindow(window.get());
    window->setParent(nullptr);
}

// Instantiates every TEST_P of this fixture once for each engine the macro supplies.
VORN_ON_EVERY_ENGINE(CategoryFirstRunTest);

} // namespace
