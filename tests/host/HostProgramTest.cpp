// The host program as a user runs it: the connection string from the environment or a file,
// never a password on its command line; windows that do not exist yet are said so.
#include "HostWindow.h"
#include "vorn/GetDllForm.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct HostRun
{
    int exitCode = -1;
    QString out, err;
};

HostRun runHost(const QStringList &arguments, const QProcessEnvironment &env,
                const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORN_HOST_PATH), arguments);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("VORN_CONNECTION"));
    return env;
}

TEST(HostProgram, APasswordOnTheCommandLineIsRefusedAndTheOtherWaysWork)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("vorn.db"));
    // SQLite takes no password; one in the string is only what a user would carry over from
    // a server's string, and it must not be on the command line.
    const QString withPassword =
        QStringLiteral("Provider=SQLite;Data Source=") + db + QStringLiteral(";Password=s3cret");
    const QString tour = dir.filePath(QStringLiteral("tour"));

    const HostRun refused =
        runHost({QStringLiteral("--connection"), withPassword, QStringLiteral("--tour"), tour},
                offscreen());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("VORN_CONNECTION")))
        << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(QFile::exists(db));

    QProcessEnvironment env = offscreen();
    env.insert(QStringLiteral("VORN_CONNECTION"), withPassword);
    // Without a runtime folder Qt warns once; the tour keeps that warning and drops only the
    // offscreen platform's dozens of "does not support" notices.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const HostRun fromEnvironment = runHost({QStringLiteral("--tour"), tour}, env);
    EXPECT_EQ(fromEnvironment.exitCode, 0) << fromEnvironment.err.toStdString();
    EXPECT_TRUE(QFile::exists(db));
    EXPECT_FALSE(fromEnvironment.err.contains(QStringLiteral("This plugin does not support")))
        << fromEnvironment.err.toStdString();
    EXPECT_TRUE(fromEnvironment.err.contains(QStringLiteral("XDG_RUNTIME_DIR not set")))
        << fromEnvironment.err.toStdString();

    const QString file = dir.filePath(QStringLiteral("vorn.conn"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withPassword.toUtf8());
    f.close();
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const HostRun openFile = runHost(
        {QStringLiteral("--connection-file"), file, QStringLiteral("--tour"), tour}, offscreen());
    EXPECT_EQ(openFile.exitCode, 2);
    EXPECT_TRUE(openFile.err.contains(QStringLiteral("chmod 600"))) << openFile.err.toStdString();
    ::chmod(QFile::encodeName(file).constData(), 0600);
    const HostRun privateFile = runHost(
        {QStringLiteral("--connection-file"), file, QStringLiteral("--tour"), tour}, offscreen());
    EXPECT_EQ(privateFile.exitCode, 0) << privateFile.err.toStdString();

    const HostRun fromStdin =
        runHost({QStringLiteral("--connection-stdin"), QStringLiteral("--tour"), tour}, offscreen(),
                withPassword.toUtf8() + "\n");
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err.toStdString();
}

// Offscreen nobody can answer a message box: the tour prints what it met and fails instead of
// waiting for ever. A database that cannot be opened, on each engine.
TEST(HostProgram, ATourThatMeetsAMessagePrintsItAndEndsWithAFailure)
{
    QTemporaryDir dir;
    QFile notAFolder(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    // A port nothing listens on: connect() on loopback is refused at once.
    const QStringList unreachable{
        QStringLiteral("Provider=SQLite;Data Source=") + notAFolder.fileName() +
            QStringLiteral("/vorn.db"),
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1;Port=9;Initial "
                       "Catalog=vorn;User ID=vorn;Password=secret-word")};
    for (const QString &connection : unreachable) {
        QProcessEnvironment env = offscreen();
        env.insert(QStringLiteral("VORN_CONNECTION"), connection);
        const HostRun run =
            runHost({QStringLiteral("--tour"), dir.filePath(QStringLiteral("tour"))}, env);
        EXPECT_EQ(run.exitCode, 3) << connection.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("错误: 数据库连接失败！")))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("secret-word")));
    }
}

// Answers the host's message boxes (OK) and notes what they said.
class BoxWatcher
{
public:
    BoxWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            box->done(QMessageBox::Ok);
        });
        m_timer.start(10);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

TEST(HostProgram, AWindowTheModuleDoesNotProvideIsSaidInAMessage)
{
    QTemporaryDir dir;
    HostWindow::Options options;
    options.libraryPath = QStringLiteral(VORN_LIBRARY_PATH);
    options.operatorName = QStringLiteral("测试");
    options.readOnlyFlag = QStringLiteral("0");
    options.connectionString =
        QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("vorn.db"));
    auto *host = new HostWindow(options);
    QString error;
    ASSERT_TRUE(host->loadModule(&error)) << error.toStdString();
    host->show();
    BoxWatcher boxes;
    // A kind the module does not know: no window, and the user is told, not only the status
    // bar.
    EXPECT_EQ(host->openKind(5), 0u);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("“窗口 5”窗口尚未提供。")});
    // Every menu kind either opens or says that it does not exist yet.
    const QVariantList provided = qApp->property(VORN_WINDOW_KINDS_PROPERTY).toList();
    ASSERT_FALSE(provided.isEmpty());
    for (int kind = 1; kind <= 4; ++kind) {
        boxes.texts.clear();
        const uintptr_t handle = host->openKind(kind);
        EXPECT_EQ(handle != 0, provided.contains(QVariant(kind))) << kind;
        EXPECT_EQ(boxes.texts.isEmpty(), handle != 0) << kind;
    }
    delete host;
}

} // namespace
