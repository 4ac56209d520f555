// The windows when the database is in trouble: read-only, locked by another program, damaged,
// or not reachable. The user reads the cause in Chinese; the engine's text is in the detail.
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataTree.h"
#include "reference/TfrmCPType.h"
#include "reference/TfrmZDYHelp.h"
#include "server/EngineSetup.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kSaveFailed = QStringLiteral("保存失败!");
const QString kReadOnly = QStringLiteral("数据库只读，不能保存。");
const QString kBusy = QStringLiteral("数据库正忙：另一程序正在写入，请稍后再试。");

bool holdsLatinWord(const QString &text)
{
    int run = 0;
    for (QChar c : text) {
        run = (c.unicode() < 128 && c.isLetter()) ? run + 1 : 0;
        if (run >= 4)
            return true;
    }
    return false;
}

class DatabaseTroubleTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Query q(&connection());
        q.setSql(QStringLiteral("insert into CP_Type (CPID,CPParent,CPLevel,CPOrder,CPName,CPNo) "
                                "values ('T1','-1',0,1,'面料','01')"));
        q.execSql();
    }
    void TearDown() override
    {
        window.reset();
        other.reset();
        DatabaseTest::TearDown();
    }
    // A window on a session of its own, opened with `extra` added to the connection string.
    void openWindow(const QString &extra = QString())
    {
        other = std::make_unique<Connection>();
        QString why;
        ASSERT_TRUE(other->open(db().connectionString() + extra, &why)) << why.toStdString();
        window = std::make_unique<TfrmCPType>(nullptr, session.over(other.get()));
        window->show();
    }
    void addUnderTheFirstCategory()
    {
        window->findChild<QToolButton *>(QStringLiteral("TBAdd"))->click();
        window->findChild<QLineEdit *>(QStringLiteral("CPName"))->insert(QStringLiteral("棉布"));
        window->findChild<QLineEdit *>(QStringLiteral("CPNo"))->insert(QStringLiteral("0101"));
        window->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
    }
    int categories()
    {
        Query q(&connection());
        q.setSql(QStringLiteral("select count(*) from CP_Type"));
        q.open();
        return q.value(0, 0).toInt();
    }
    // Another program holds the write lock of the serial numbers until released.
    void holdTheWriteLock()
    {
        holder = db().openSession();
        if (isPostgres()) {
            holder->beginTransaction();
            holder->exec(QStringLiteral("LOCK TABLE SY_MaxBH IN ACCESS EXCLUSIVE MODE"));
        } else {
            holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
    }

    TestContext session;
    std::unique_ptr<Connection> other;
    std::unique_ptr<Connection> holder;
    std::unique_ptr<TfrmCPType> window;
    MessageRecorder messages;
};

TEST_P(DatabaseTroubleTest, AReadOnlyDatabaseIsBrowsedAndSavingSaysWhyNot)
{
    openWindow(QStringLiteral(";Mode=Read"));
    EXPECT_TRUE(other->isReadOnly());
    // It opens and lists its categories.
    EXPECT_EQ(window->treeQuery()->recordCount(), 1);
    addUnderTheFirstCategory();
    // Not the serial numbers' message: the cause, with the engine's text behind it.
    ASSERT_EQ(messages.texts(), QStringList{kSaveFailed + QLatin1Char('\n') + kReadOnly});
    EXPECT_FALSE(messages.last().detail.isEmpty());
    EXPECT_EQ(categories(), 1);
}

TEST_P(DatabaseTroubleTest, ALockHeldTooLongIsToldAsBusy)
{
    // A short wait, from the string: SQLite's busy handler, PostgreSQL's lock timeout.
    openWindow(QStringLiteral(";Busy Timeout=300"));
    holdTheWriteLock();
    QList<int> cursorsSeen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (const QCursor *c = QApplication::overrideCursor())
            cursorsSeen << c->shape();
    });
    probe.start(20);
    addUnderTheFirstCategory();
    probe.stop();
    ASSERT_EQ(messages.texts(), QStringList{kSaveFailed + QLatin1Char('\n') + kBusy})
        << messages.details().join(u'|').toStdString();
    EXPECT_FALSE(holdsLatinWord(messages.last().text));
    EXPECT_FALSE(messages.last().detail.isEmpty());
    // The wait runs under a busy cursor, also while a server waits on its side.
    EXPECT_TRUE(cursorsSeen.contains(Qt::BusyCursor));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Once the other program lets go, the same save goes through.
    holder->rollback();
    if (!isPostgres())
        holder->exec(QStringLiteral("ROLLBACK"));
    messages.clear();
    window->findChild<QToolButton *>(QStringLiteral("ToolButton1"))->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(categories(), 2);
}

VORN_ON_EVERY_ENGINE(DatabaseTroubleTest);

class SqliteTroubleTest : public DatabaseTroubleTest
{
};

TEST_P(SqliteTroubleTest, ALongWaitShowsProgressWhoseCancelGivesUp)
{
    openWindow(QStringLiteral(";Busy Timeout=600000"));
    holdTheWriteLock();
    QString label;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible())
            return;
        label = progress->labelText();
        // The person at the screen gives up.
        if (auto *cancel = progress->findChild<QPushButton *>())
            cancel->click();
        watcher.stop();
    });
    watcher.start(50);
    addUnderTheFirstCategory();
    watcher.stop();
    EXPECT_TRUE(label.startsWith(QStringLiteral("数据库正忙"))) << label.toStdString();
    ASSERT_EQ(messages.texts(), QStringList{kSaveFailed + QLatin1Char('\n') + kBusy});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(categories(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, SqliteTroubleTest, ::testing::Values(DbEngine::SQLite),
                         engineParamName);

// The item dictionary on a connection that does not open: the connection message, the
// driver's reason in its detail (never the string or its password), and an empty list. A
// database newer than the program is named as such in the message itself (not "数据库连接失败！"
// with the reason hidden in the details), and nothing is written to it.
TEST(DictionaryWithoutConnection, SaysWhyInsteadOfAnEnglishErrorAndAnEmptyList)
{
    QTemporaryDir dir;
    const QString newer =
        QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("newer.db"));
    installEngineSetup();
    {
        Connection made;
        ASSERT_TRUE(made.open(newer));
        made.exec(QStringLiteral("update SY_Version set Version = 2"));
    }
    QFile db(dir.filePath(QStringLiteral("newer.db")));
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray before = db.readAll();
    db.close();

    const QString failed = QStringLiteral("数据库连接失败！");
    const struct
    {
        QString string;
        QString message;
    } cases[] = {
        {QStringLiteral("Provider=SQLite;Data Source=/proc/vorn-nowhere/vorn.db"), failed},
        // A port that is not a number no longer falls back to 5432.
        {QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=54x2;Initial "
                        "Catalog=vorn;User ID=vorn;Password=secret"),
         failed},
        {QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=vorn;"
                        "User ID=vorn;Password=secret"),
         failed},
        {newer, QStringLiteral("数据库版本高于本程序（数据库 2，本程序 1），请升级本程序。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.string.left(40).toStdString());
        MessageRecorder messages;
        TestContext session;
        session.session.connectionString = c.string;
        TfrmZDYHelp dialog(nullptr, session.over(nullptr));
        dialog.FItemType = QStringLiteral("YPName");
        dialog.FItemTitle = QStringLiteral("样品名称");
        dialog.show();
        ASSERT_EQ(messages.texts(), QStringList{c.message});
        EXPECT_EQ(messages.last().title, QStringLiteral("错误"));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        if (c.message == failed) {
            EXPECT_FALSE(messages.last().detail.isEmpty());
        }
        EXPECT_FALSE(messages.last().detail.contains(QStringLiteral("secret")));
        EXPECT_EQ(dialog.ClientDataSet1->recordCount(), 0);
    }
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), before);
}

} // namespace
