// The steps of GetDllForm with plain windows standing in for the module's window kinds.
#include "entry/ModuleEntry.h"
#include "UiStandIns.h"
#include "entry/DataLink.h"
#include "entry/Session.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gb18030.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A window that notes how it was shown.
class PlainWindow : public QWidget
{
public:
    // A plain widget registered as a window kind in place of the module's real forms.
    explicit PlainWindow(QWidget *owner) : QWidget(owner) {}
    int shows = 0;
    bool maximisedAtFirstShow = false;

protected:
    // Records on the first show only whether the window or its parent was already maximised; later
    // shows only add to the count.
    void showEvent(QShowEvent *e) override
    {
        if (shows++ == 0)
            maximisedAtFirstShow =
                window()->isMaximized() || (parentWidget() && parentWidget()->isMaximized());
        QWidget::showEvent(e);
    }
};

// Registers kinds 1 and 2 as plain windows, and only kind 1 counts its creations, before every
// test.
class ModuleEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both settings files live in the executable's folder, so each test starts and ends
        // without them.
        QFile::remove(ypFile());
        QFile::remove(systemSet());
        main.setCentralWidget(mdi);
        host = {sizeof(VornHostApplication), qApp, &main, mdi};
        // The main window is shown so an MDI child can become visible; a child stays hidden while
        // its parent is hidden.
        main.show();
        WindowKinds::registerKind(1, [this](QWidget *owner) {
            ++created;
            return new PlainWindow(owner);
        });
        WindowKinds::registerKind(2, [](QWidget *owner) { return new PlainWindow(owner); });
    }
    void TearDown() override
    {
        // Frees the windows and the data module and drops the factories, so no state carries into
        // the next test.
        unloadModule();
        WindowKinds::unregisterAll();
        QFile::remove(ypFile());
        QFile::remove(systemSet());
    }

    // executableFolder() is joined without a separator, so it ends with one.
    static QString ypFile() { return executableFolder() + QStringLiteral("YPFile.INI"); }
    static QString systemSet() { return executableFolder() + QStringLiteral("SYSTEMSET.INI"); }
    // Tests that need their own database pass another file name so databases don't mix.
    QString goodConnection(const QString &name = QStringLiteral("vorn.db")) const
    {
        return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(name);
    }

    // Builds the decoded call directly, skipping the raw argument list, with a fixed operator.
    uintptr_t call(int kind, int style, const QString &caption, const QString &connection)
    {
        HostCall c;
        c.host = &host;
        c.kind = kind;
        c.styleFlag = style;
        c.operatorName = QStringLiteral("张三");
        c.caption = caption;
        c.connectionString = connection;
        return runGetDllForm(c);
    }

    QTemporaryDir dir;
    QMainWindow main;
    QMdiArea *mdi = new QMdiArea;
    VornHostApplication host{};
    int created = 0;
    test::MessageRecorder messages;
};

TEST_F(ModuleEntryTest, SecondCallRaisesTheOpenWindowUnchanged)
{
    const uintptr_t first = call(1, 0, QStringLiteral("  产品类别  "), goodConnection());
    ASSERT_NE(first, 0u);
    // instance() gives the form of a kind, and hostWindow() gives what holds it: the MDI
    // subwindow, or the form itself.
    QWidget *w = WindowKinds::instance(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("产品类别"));

    const uintptr_t second = call(1, 1, QStringLiteral("别的标题"), goodConnection());
    EXPECT_EQ(second, first);
    EXPECT_EQ(WindowKinds::instance(1), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("产品类别"));
    EXPECT_NE(qobject_cast<QMdiSubWindow *>(WindowKinds::hostWindow(1)), nullptr);
    // The factory ran once: the second call raised the existing window.
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ModuleEntryTest, AClosedWindowIsBuiltAfresh)
{
    // Runs for both styles. The form closed at the end of each pass leaves the next pass with no
    // open window.
    for (int style : {0, 1}) {
        created = 0;
        ASSERT_NE(call(1, style, QStringLiteral("a"), goodConnection()), 0u);
        QPointer<QWidget> w = WindowKinds::instance(1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << "style " << style;
        EXPECT_EQ(WindowKinds::instance(1), nullptr);
        ASSERT_NE(call(1, style, QStringLiteral("b"), goodConnection()), 0u);
        // Reset at the start of each pass, so 2 means the closed window was built again.
        EXPECT_EQ(created, 2);
        EXPECT_EQ(WindowKinds::instance(1)->windowTitle(), QStringLiteral("b"));
        WindowKinds::instance(1)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ModuleEntryTest, CaptionIsTrimmedAndMayBeEmpty)
{
    // A null caption and one of spaces only both give an empty title.
    const QStringList captions{QStringLiteral(" 拿样列表 "), QString(), QStringLiteral("   ")};
    const QStringList expected{QStringLiteral("拿样列表"), QString(), QString()};
    for (int i = 0; i < captions.size(); ++i) {
        ASSERT_NE(call(2, 1, captions[i], goodConnection()), 0u);
        EXPECT_EQ(WindowKinds::instance(2)->windowTitle(), expected[i]);
        // Deleting the form lets the next call build a new one with the next caption.
        delete WindowKinds::instance(2);
    }
}

TEST_F(ModuleEntryTest, StyleZeroIsAMaximisedMdiChildOtherStylesAHiddenTopLevel)
{
    ASSERT_NE(call(1, 0, QStringLiteral("mdi"), goodConnection()), 0u);
    auto *w = static_cast<PlainWindow *>(WindowKinds::instance(1));
    auto *sub = qobject_cast<QMdiSubWindow *>(WindowKinds::hostWindow(1));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->mdiArea(), mdi);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(sub->isMaximized());
    // The show handler runs while the window becomes a child, before it is maximised.
    EXPECT_GE(w->shows, 1);
    EXPECT_FALSE(w->maximisedAtFirstShow);

    // Style 7 behaves like 1: a hidden top-level window.
    ASSERT_NE(call(2, 7, QStringLiteral("top"), goodConnection()), 0u);
    auto *top = static_cast<PlainWindow *>(WindowKinds::instance(2));
    EXPECT_TRUE(top->isWindow());
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(top->shows, 0);
    // Parented to the main window yet a window of its own, so the main window owns it.
    EXPECT_EQ(top->parentWidget(), &main);
    EXPECT_EQ(WindowKinds::hostWindow(2), top);
}

TEST_F(ModuleEntryTest, FailedConnectionShowsTheMessageAndOpensNothing)
{
    // A null string and an unreachable server must each give one failure box, no window and no
    // YPFile.INI.
    for (const QString &bad : {QString(), QStringLiteral("Provider=SQLOLEDB.1;Password=secret;"
                                                         "User ID=sa;Data Source=127.0.0.1,1")}) {
        messages.clear();
        EXPECT_EQ(call(1, 0, QStringLiteral("x"), bad), 0u);
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.last().text, QStringLiteral("数据库连接失败！"));
        EXPECT_EQ(messages.last().title, QStringLiteral("错误"));
        EXPECT_EQ(messages.last().icon, MsgIcon::Error);
        EXPECT_EQ(created, 0);
        EXPECT_EQ(WindowKinds::instance(1), nullptr);
        EXPECT_FALSE(QFileInfo::exists(ypFile()));
    }
    // The data module stays and the next call tries again.
    ASSERT_NE(DataLink_VORN, nullptr);
    EXPECT_NE(call(1, 0, QStringLiteral("x"), goodConnection()), 0u);
    EXPECT_TRUE(QFileInfo::exists(ypFile()));
}

TEST_F(ModuleEntryTest, ADamagedDatabaseFileIsNamedAsSuch)
{
    const QString path = dir.filePath(QStringLiteral("damaged.db"));
    ASSERT_NE(call(1, 0, QStringLiteral("x"), goodConnection(QStringLiteral("damaged.db"))), 0u);
    // Unloading closes the connection before the file is overwritten.
    unloadModule();
    // Every page after the first is overwritten: the list of tables no longer reads.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // The schema must fill more than the first 4096-byte page, or nothing would be damaged.
        ASSERT_GT(size, 4096);
        file.seek(4096);
        file.write(QByteArray(size - 4096, '\xA5'));
    }
    messages.clear();
    EXPECT_EQ(call(1, 0, QStringLiteral("x"), goodConnection(QStringLiteral("damaged.db"))), 0u);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("数据库连接失败！\n数据库文件已损坏，无法读取。"));
    EXPECT_EQ(messages.last().title, QStringLiteral("错误"));
    // The engine's words are behind the message, not in it.
    EXPECT_TRUE(messages.last().detail.contains(QStringLiteral("malformed")))
        << messages.last().detail.toStdString();
}

// A database that a later version of the module has upgraded is refused with a message of
// its own, not as a failed connection.
TEST_F(ModuleEntryTest, ANewerDatabaseIsNamedAsSuchAndOpensNothing)
{
    // Raises the stored schema version to 2 through the module's own connection; the message shows
    // this build knows version 1.
    ASSERT_NE(call(1, 0, QStringLiteral("x"), goodConnection(QStringLiteral("newer.db"))), 0u);
    DataLink_VORN->ADOLink.exec(QStringLiteral("update SY_Version set Version = 2"));
    unloadModule();
    // Compared after the call to show that no window was built.
    const int before = created;
    messages.clear();
    EXPECT_EQ(call(1, 0, QStringLiteral("x"), goodConnection(QStringLiteral("newer.db"))), 0u);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("数据库版本高于本程序（数据库 2，本程序 1），请升级本程序。"));
    EXPECT_EQ(messages.last().title, QStringLiteral("错误"));
    EXPECT_EQ(messages.last().icon, MsgIcon::Error);
    EXPECT_EQ(created, before);
}

TEST_F(ModuleEntryTest, FirstRunCreatesYPFileAndLaterRunsLeaveItAlone)
{
    ASSERT_NE(call(1, 1, QString(), goodConnection()), 0u);
    ASSERT_TRUE(QFileInfo::exists(ypFile()));
    EXPECT_EQ(gSampleNoIniPath, ypFile());
    const IniFile created(ypFile());
    // The default "<missing>" tells an absent key from an empty one; the first run writes the key
    // with an empty value.
    EXPECT_EQ(created.readString(QStringLiteral("样品编号"), QStringLiteral("编号类型"),
                                 QStringLiteral("<missing>")),
              QString());

    // A file written on Windows in GBK, with a value: read, never rewritten.
    QFile f(ypFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // GB18030 bytes with CRLF line ends, as a Windows editor would save them; they must be decoded
    // on read and stay unchanged byte for byte.
    const QByteArray gbk = encodeGb18030(QStringLiteral("[样品编号]\r\n编号类型=年月流水\r\n"));
    f.write(gbk);
    f.close();
    ASSERT_NE(call(1, 1, QString(), goodConnection()), 0u);
    EXPECT_EQ(gSampleNoType, QStringLiteral("年月流水"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gbk);
}

TEST_F(ModuleEntryTest, UnknownKindReturnsZeroAfterConnecting)
{
    // Kind 9 is not registered.
    EXPECT_EQ(call(9, 0, QStringLiteral("x"), goodConnection()), 0u);
    EXPECT_TRUE(messages.empty());
    ASSERT_NE(DataLink_VORN, nullptr);
    EXPECT_TRUE(DataLink_VORN->ADOLink.isOpen());
    EXPECT_TRUE(QFileInfo::exists(ypFile()));
}

TEST_F(ModuleEntryTest, AnotherConnectionStringWhileOpenKeepsTheFirstConnection)
{
    ASSERT_NE(call(1, 0, QString(), goodConnection(QStringLiteral("first.db"))), 0u);
    WindowKinds::instance(1)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing every window keeps the connection.
    EXPECT_TRUE(DataLink_VORN->ADOLink.isOpen());
    // While open, neither a new file nor a bad provider reconnects; second.db is never created,
    // yet gConnectionString follows the latest call.
    ASSERT_NE(call(1, 0, QString(), goodConnection(QStringLiteral("second.db"))), 0u);
    ASSERT_NE(call(2, 0, QString(), QStringLiteral("Provider=Nothing")), 0u);
    EXPECT_EQ(DataLink_VORN->ADOLink.spec().databaseName, dir.filePath(QStringLiteral("first.db")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("second.db"))));
    EXPECT_EQ(gConnectionString, QStringLiteral("Provider=Nothing"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ModuleEntryTest, FileServerAddressComesFromSystemSetEveryCall)
{
    ASSERT_NE(call(1, 0, QString(), goodConnection()), 0u);
    // Without SYSTEMSET.INI the address defaults to 127.0.0.1.
    EXPECT_EQ(gFileServerAddress, QStringLiteral("127.0.0.1"));

    QFile f(systemSet());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray gbk = encodeGb18030(QStringLiteral("[SERVER]\r\n服务器地址=192.168.7.20\r\n"));
    f.write(gbk);
    f.close();
    // The file is read again on every call, so the new address takes effect at once.
    ASSERT_NE(call(1, 0, QString(), goodConnection()), 0u);
    EXPECT_EQ(gFileServerAddress, QStringLiteral("192.168.7.20"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), gbk); // the host's file is never written
}

TEST_F(ModuleEntryTest, HostTextsArriveDecoded)
{
    const QByteArray op = encodeGb18030(QStringLiteral("张三丰"));
    const QByteArray cap = encodeGb18030(QStringLiteral(" 产品档案 "));
    const QByteArray conn = goodConnection().toUtf8();
    // Fourteen texts: operator, a null, caption, flag, nine host strings, and the connection
    // string last. A null text decodes to an empty string.
    const char *const texts[14] = {
        op.constData(), nullptr, cap.constData(), "1",     "s11",   nullptr, nullptr,
        nullptr,        nullptr, nullptr,         nullptr, nullptr, "s19",   conn.constData()};
    // Of the four numbers, kind comes from the second. Decoding keeps the caption's spaces.
    const HostCall c = decodeHostCall(&host, 5, 2, 6, 0, texts);
    EXPECT_EQ(c.operatorName, QStringLiteral("张三丰"));
    EXPECT_EQ(c.hostString8, QString());
    EXPECT_EQ(c.caption, QStringLiteral(" 产品档案 "));
    EXPECT_EQ(c.readOnlyFlag, QStringLiteral("1"));
    ASSERT_EQ(c.hostStrings.size(), 9);
    EXPECT_EQ(c.hostStrings.first(), QStringLiteral("s11"));
    EXPECT_EQ(c.hostStrings.last(), QStringLiteral("s19"));
    EXPECT_EQ(c.connectionString, goodConnection());
    EXPECT_EQ(c.kind, 2);

    // Running the call copies the operator and the flag into the module's globals.
    ASSERT_NE(runGetDllForm(c), 0u);
    EXPECT_EQ(gOperatorName, QStringLiteral("张三丰"));
    EXPECT_EQ(gReadOnlyFlag, QStringLiteral("1"));
    EXPECT_EQ(gReserved2, 0);
}

TEST_F(ModuleEntryTest, UnloadFreesWindowsAndTheDataModuleAndClearsStrings)
{
    ASSERT_NE(call(1, 0, QString(), goodConnection()), 0u);
    ASSERT_NE(call(2, 1, QString(), goodConnection()), 0u);
    QPointer<QWidget> one = WindowKinds::instance(1), two = WindowKinds::instance(2);
    QPointer<QObject> link = DataLink_VORN;
    // The data module is a child of the application named DataLink_VORN.
    EXPECT_EQ(qApp->findChild<QObject *>(QStringLiteral("DataLink_VORN")), link.data());
    // Unloading deletes every window and the data module and clears the global strings.
    unloadModule();
    EXPECT_TRUE(one.isNull());
    EXPECT_TRUE(two.isNull());
    EXPECT_TRUE(link.isNull());
    EXPECT_EQ(DataLink_VORN, nullptr);
    EXPECT_TRUE(gConnectionString.isEmpty());
    EXPECT_TRUE(gOperatorName.isEmpty());
    EXPECT_TRUE(gFileServerAddress.isEmpty());
}

TEST_F(ModuleEntryTest, DefaultServerAddressComesFromSettings)
{
    // The environment variable is tried first. It is unset before the second load, so VORN.ini
    // beside the program supplies the value, from DefaultServer in its Database section.
    qputenv("VORN_DEFAULT_DB_SERVER", "db-host");
    loadDefaultServerAddress();
    qunsetenv("VORN_DEFAULT_DB_SERVER");
    EXPECT_EQ(gServerAddress, QStringLiteral("db-host"));
    // Without the variable the settings file beside the program gives it.
    const QString settings = executableFolder() + QStringLiteral("VORN.ini");
    IniFile(settings).writeString(QStringLiteral("Database"), QStringLiteral("DefaultServer"),
                                  QStringLiteral("10.1.2.3"));
    loadDefaultServerAddress();
    QFile::remove(settings);
    EXPECT_EQ(gServerAddress, QStringLiteral("10.1.2.3"));
}

} // namespace
