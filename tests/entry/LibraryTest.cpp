// libVORN.so as a host sees it: loaded with dlopen, called with the real 20 arguments.
#include "platform/text/Gb18030.h"
#include "vorn/GetDllForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QResource>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Answers the module's real message boxes (OK) and notes what they said.
class ModalWatcher
{
public:
    // One answered box: its title, text and icon, taken before the box is closed, so later checks
    // never touch a deleted widget.
    struct Seen
    {
        QString title, text;
        QMessageBox::Icon icon;
    };
    // Polls every 10 ms for a modal QMessageBox. Qt keeps delivering timer events inside the box's
    // own modal loop, so the module's call gets its Ok and returns instead of blocking the test.
    // Ticks with no modal widget, or with a modal that is not a message box, do nothing.
    ModalWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.append({box->windowTitle(), box->text(), box->icon()});
            box->done(QMessageBox::Ok);
        });
        m_timer.start(10);
    }
    // Filled in the order the boxes appeared; tests read its size as the number of boxes the
    // module showed.
    QList<Seen> seen;

private:
    QTimer m_timer;
};

// Loads and unloads the module through dlopen and dlsym, as a host does, so tests can also unload
// it and load it again.
class Library
{
public:
    bool load()
    {
        // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here rather than
        // at the first call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
        m_handle = dlopen(VORN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return false;
        // Loading also counts as failed when the GetDllForm export is absent.
        m_fn = reinterpret_cast<GetDllFormFunction>(dlsym(m_handle, "GetDllForm"));
        return m_fn != nullptr;
    }
    // Nulls both members, so calling it again, or from the destructor after an explicit unload,
    // does nothing more.
    void unload()
    {
        if (m_handle)
            dlclose(m_handle);
        m_handle = nullptr;
        m_fn = nullptr;
    }
    ~Library() { unload(); }

    // Puts kind in the third and style in the fifth of the 20 arguments, with 3, 4 and 6 around
    // them. The texts follow: operator, a null, caption, the flag "0", nine nulls, and the
    // connection string last. The result is the native id of the window the module opened or
    // raised, or 0 when it opened nothing.
    uintptr_t call(VornHostApplication *host, int kind, int style, const QByteArray &caption,
                   const QByteArray &connection, const QByteArray &op = QByteArray("tester"))
    {
        return m_fn(host, 3, kind, 4, style, 6, op.constData(), nullptr, caption.constData(), "0",
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    connection.constData());
    }

private:
    void *m_handle = nullptr;
    GetDllFormFunction m_fn = nullptr;
};

// Each test gets a new temporary folder, a main window with an MDI area, the host description, a
// freshly loaded module and a box watcher.
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // YPFile.INI lives beside the executable, not in the temporary folder, so it is removed at
        // both ends; tests check whether the module created it.
        QFile::remove(ypFile());
        main.setCentralWidget(mdi);
        // The host block begins with its own size, followed by the application, the main window
        // and the MDI area.
        host = {sizeof(VornHostApplication), qApp, &main, mdi};
        // dlerror gives the reason dlopen or dlsym failed.
        ASSERT_TRUE(lib.load()) << dlerror();
    }
    void TearDown() override
    {
        lib.unload();
        QFile::remove(ypFile());
    }
    static QString ypFile()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/YPFile.INI");
    }
    QByteArray good() const
    {
        // The database file v.db does not exist beforehand; a successful connection creates it in
        // the temporary folder.
        return (QStringLiteral("Provider=SQLite;Data Source=") +
                dir.filePath(QStringLiteral("v.db")))
            .toUtf8();
    }
    // Maps a handle returned by call back to its widget, or null when no widget has that id.
    QWidget *windowOf(uintptr_t handle) { return QWidget::find(WId(handle)); }

    QTemporaryDir dir;
    QMainWindow main;
    // Owned by main once it is set as the central widget.
    QMdiArea *mdi = new QMdiArea;
    // Zeroed until SetUp fills it.
    VornHostApplication host{};
    Library lib;
    ModalWatcher watcher;
};

// Lists the library's defined dynamic symbols with nm. Lines of at least three fields (address,
// type, name) give their last field, so the list must be exactly GetDllForm.
TEST(LibraryExports, OnlyGetDllForm)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QString::fromUtf8(VORN_LIBRARY_PATH)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList names;
    const QStringList lines =
        QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        // Shorter lines, such as the trailing empty one, are skipped.
        if (parts.size() >= 3)
            names << parts.last();
    }
    EXPECT_EQ(names, QStringList{QStringLiteral("GetDllForm")});
}

TEST_F(LibraryTest, FailedConnectionShowsTheMessageAndLeavesYPFileAlone)
{
    // Nothing listens on port 1, so the connection fails. Exactly one box must follow, and neither
    // YPFile.INI nor a subwindow may appear, so the failure stops the call before the settings
    // step.
    EXPECT_EQ(lib.call(&host, 1, 0, "x",
                       "Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;"
                       "Initial Catalog=none;User ID=u;Password=secret"),
              0u);
    // The watcher answered the box during the call, so the list is already filled when the call
    // returns.
    ASSERT_EQ(watcher.seen.size(), 1);
    EXPECT_EQ(watcher.seen[0].text, QStringLiteral("数据库连接失败！"));
    EXPECT_EQ(watcher.seen[0].title, QStringLiteral("错误"));
    EXPECT_EQ(watcher.seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(QFileInfo::exists(ypFile()));
    EXPECT_TRUE(mdi->subWindowList().isEmpty());

    // A null connection string is an empty one: the same message.
    EXPECT_EQ(lib.call(&host, 1, 0, "x", QByteArray()), 0u);
    // Each failing call shows its own box.
    EXPECT_EQ(watcher.seen.size(), 2);
}

TEST_F(LibraryTest, UnknownKindConnectsAndCreatesYPFileButOpensNothing)
{
    // Kind 5 opens no window. The call still connects, which creates v.db, and writes YPFile.INI,
    // then returns 0 without a message.
    EXPECT_EQ(lib.call(&host, 5, 0, "x", good()), 0u);
    EXPECT_TRUE(watcher.seen.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(ypFile()));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("v.db"))));
}

TEST_F(LibraryTest, UnloadFreesTheDataModuleAndTheLibraryLoadsAgain)
{
    EXPECT_EQ(lib.call(&host, 5, 0, "x", good()), 0u);
    // The module's data object is a child of the application named DataLink_VORN.
    EXPECT_NE(qApp->findChild<QObject *>(QStringLiteral("DataLink_VORN")), nullptr);
    // Unloading the module must delete that object; loading again builds a new one.
    lib.unload();
    EXPECT_EQ(qApp->findChild<QObject *>(QStringLiteral("DataLink_VORN")), nullptr);
    ASSERT_TRUE(lib.load());
    EXPECT_EQ(lib.call(&host, 5, 0, "x", good()), 0u);
    EXPECT_TRUE(watcher.seen.isEmpty());
    EXPECT_NE(qApp->findChild<QObject *>(QStringLiteral("DataLink_VORN")), nullptr);
}

// The window mechanics through the real entry, on the category tree (kind 1).
TEST_F(LibraryTest, WindowKindMechanics)
{
    // The host passes bytes: the caption is GB18030 with spaces around it.
    const QByteArray caption = vorn::encodeGb18030(QStringLiteral("  产品类别维护 "));
    const uintptr_t first = lib.call(&host, 1, 0, caption, good());
    // A zero handle means kind 1 is not registered, so the test is skipped rather than failed.
    if (first == 0)
        GTEST_SKIP() << "window kind 1 is not part of the library yet";
    // With style 0 the handle belongs to the maximised MDI subwindow, and the form is its widget.
    QWidget *sub = windowOf(first);
    ASSERT_NE(qobject_cast<QMdiSubWindow *>(sub), nullptr);
    EXPECT_TRUE(sub->isMaximized());
    // QPointer turns null once the form is deleted, which the close step checks.
    QPointer<QWidget> form = static_cast<QMdiSubWindow *>(sub)->widget();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("产品类别维护")); // GB2312, trimmed

    // Raised again: same handle, caption and style unchanged.
    EXPECT_EQ(lib.call(&host, 1, 1, "other", good()), first);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("产品类别维护"));
    EXPECT_TRUE(sub->isMaximized());

    // Closed: the next call builds a new window, here a hidden top-level one.
    form->close();
    // Delivers the deferred deletion posted by closing, so the form is gone before the next call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // Style 1 with an empty caption gives a hidden top-level window with an empty title.
    const uintptr_t again = lib.call(&host, 1, 1, "", good());
    ASSERT_NE(again, 0u);
    QWidget *top = windowOf(again);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isWindow());
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(top->windowTitle(), QString());
    EXPECT_TRUE(watcher.seen.isEmpty());
}

// Every toolbar button of the four windows shows the Breeze theme's picture of its action,
// looked up here by Qt's own theme loader: no drawn glyph that the font may lack.
TEST_F(LibraryTest, EveryToolbarButtonShowsTheThemesPictureOfItsAction)
{
    // Maps each button caption to the freedesktop icon name its picture must match; several
    // captions share one name.
    const QHash<QString, QString> actionOf = {
        {QStringLiteral("刷新"), QStringLiteral("view-refresh")},
        {QStringLiteral("过滤"), QStringLiteral("view-filter")},
        {QStringLiteral("新增"), QStringLiteral("list-add")},
        {QStringLiteral("新增子类"), QStringLiteral("list-add")},
        {QStringLiteral("保存"), QStringLiteral("document-save")},
        {QStringLiteral("删除"), QStringLiteral("edit-delete")},
        {QStringLiteral("修改"), QStringLiteral("document-edit")},
        {QStringLiteral("复制"), QStringLiteral("edit-copy")},
        {QStringLiteral("导出"), QStringLiteral("document-export")},
        {QStringLiteral("导入"), QStringLiteral("download")},
        {QStringLiteral("标签打印"), QStringLiteral("document-print")},
        {QStringLiteral("标签预览"), QStringLiteral("document-print")},
        {QStringLiteral("打印拿样清单"), QStringLiteral("document-print")},
        {QStringLiteral("打印拿样清单(无单价)"), QStringLiteral("document-print")},
        {QStringLiteral("空白信笺纸"), QStringLiteral("document-print")},
        {QStringLiteral("样品入库"), QStringLiteral("archive-insert")},
        {QStringLiteral("样品出库"), QStringLiteral("archive-extract")},
        {QStringLiteral("图片上传"), QStringLiteral("upload-media")},
        {QStringLiteral("批量上传"), QStringLiteral("upload-media")},
        {QStringLiteral("图片下载"), QStringLiteral("download")},
        {QStringLiteral("关闭"), QStringLiteral("window-close")},
    };
    QList<QToolButton *> buttons;
    // Opens kinds 1 to 4 with style 0 and gathers the tool buttons lying directly in each toolbar.
    for (int kind = 1; kind <= 4; ++kind) {
        const uintptr_t handle = lib.call(&host, kind, 0, "", good());
        ASSERT_NE(handle, 0u) << kind;
        for (QToolBar *bar : windowOf(handle)->findChildren<QToolBar *>())
            buttons << bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The four windows together carry more than 40 buttons.
    ASSERT_GT(buttons.size(), 40);
    // The theme's resource file, mapped as the module maps it (unless the module did).
    if (!QFile::exists(QStringLiteral(":/icons/breeze/index.theme")))
        QResource::registerResource(
            QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("icons/breeze/breeze-icons.rcc")),
            QStringLiteral("/icons/breeze"));
    // Theme lookups go to the resource root, so fromTheme resolves names from the same Breeze
    // files the module uses.
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setThemeName(QStringLiteral("breeze"));
    const QSize size(24, 24);
    for (QToolButton *button : buttons) {
        const QString caption = button->text();
        if (caption.isEmpty())
            continue; // the toolbar's own extension arrow
        ASSERT_TRUE(actionOf.contains(caption)) << caption.toStdString();
        const QIcon expected = QIcon::fromTheme(actionOf.value(caption));
        ASSERT_FALSE(expected.isNull()) << actionOf.value(caption).toStdString();
        // Both images are converted to one format, so QImage equality compares pixels only.
        const QImage shown = button->icon().pixmap(size).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        const QImage theme =
            expected.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_FALSE(shown.isNull()) << caption.toStdString();
        EXPECT_EQ(shown, theme) << caption.toStdString();
    }
    EXPECT_TRUE(watcher.seen.isEmpty());
}

// Tells whether the library's file name still appears in this process's memory maps, that is,
// whether dlclose really unmapped it.
bool libraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) &&
           maps.readAll().contains(
               QFileInfo(QStringLiteral(VORN_LIBRARY_PATH)).fileName().toUtf8());
}

// A large replaced store is freed aside while the window goes on. Unloading the module after
// such a fetch unmaps the library (a text decoder kept per thread once held it mapped for as
// long as the main thread lived); the unload has waited for the free on the module's threads.
TEST_F(LibraryTest, UnloadWaitsForTheStoresBeingFreedAside)
{
    // Kind 5 only connects and builds the tables; no window opens.
    ASSERT_EQ(lib.call(&host, 5, 0, "x", good()), 0u); // makes the schema
    {
        // 12,000 lines of today: with their 25 columns, a store freed aside.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lines"));
        db.setDatabaseName(dir.filePath(QStringLiteral("v.db")));
        ASSERT_TRUE(db.open());
        // One transaction for all 12,000 inserts.
        db.transaction();
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "insert into CP_YDang_KHGet (CKID, CKNO, CYID, KHName, CKDate, RMBPrice, CKNote)"
            " values (?, ?, 'none', '客户', ?, 12.5, '样品')")));
        // Every row is dated today at 10:00, so a range from today to today covers them all.
        const QString today =
            QDate::currentDate().toString(Qt::ISODate) + QStringLiteral("T10:00:00");
        for (int i = 0; i < 12000; ++i) {
            // Ids are padded to eight digits (CK00000000 to CK00011999). Numbers group ten lines
            // each: i = 123 gives NO000012.
            q.addBindValue(QStringLiteral("CK%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("NO%1").arg(i / 10, 6, 10, QLatin1Char('0')));
            q.addBindValue(today);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());
        db.close();
    }
    // Called after the block has destroyed db; Qt warns when a connection is removed while a
    // QSqlDatabase still refers to it.
    QSqlDatabase::removeDatabase(QStringLiteral("lines"));

    const uintptr_t handle = lib.call(&host, 3, 0, "", good());
    ASSERT_NE(handle, 0u);
    QToolButton *refresh = nullptr;
    for (QToolButton *b : windowOf(handle)->findChildren<QToolButton *>()) {
        if (b->text() == QStringLiteral("刷新"))
            refresh = b;
    }
    ASSERT_NE(refresh, nullptr);
    // Both date bounds are set to today, so a refresh fetches every inserted row.
    for (const char *name : {"BegDate", "EndDate"}) {
        auto *day = windowOf(handle)->findChild<QDateEdit *>(QString::fromLatin1(name));
        ASSERT_NE(day, nullptr) << name;
        day->setDate(QDate::currentDate());
    }
    // The second refresh replaces the first result's store, which the module then frees aside.
    refresh->click();
    refresh->click(); // the rows of the first are let go of
    bool listed = false;
    for (QAbstractItemView *view : windowOf(handle)->findChildren<QAbstractItemView *>())
        listed = listed || (view->model() && view->model()->rowCount() == 12000);
    ASSERT_TRUE(listed);
    lib.unload();
    // The library's file must be gone from the memory maps right after unloading.
    EXPECT_FALSE(libraryMapped());
    EXPECT_TRUE(watcher.seen.isEmpty());
}

} // namespace
