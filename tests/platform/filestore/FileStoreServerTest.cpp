// What only a server can do to a session: refuse the log-in, be down, die during a transfer,
// refuse passive mode, require TLS, present a certificate.
#include "FtpTestServer.h"
#include "StoreFiles.h"
#include "platform/filestore/FileStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

#define SKIP_WITHOUT_FTP()                                                                         \
    do {                                                                                           \
        if (!sharedFtpServer(false).isValid())                                                     \
            GTEST_SKIP() << "VORN_TEST_FTP is not set: run scripts/test, which starts an FTP "     \
                            "server on loopback";                                                  \
    } while (false)

FileStoreSettings settingsFor(const FtpServerInfo &server)
{
    FileStoreSettings settings;
    settings.address = server.address;
    settings.user = server.user;
    settings.password = server.password;
    settings.caFile = server.caFile;
    settings.connectTimeoutMs = 5000;
    settings.responseTimeoutMs = 5000;
    return settings;
}

} // namespace

TEST(FileStoreServer, ConnectFailsWhenTheServerRefusesOrIsDown)
{
    SKIP_WITHOUT_FTP();
    const FtpServerInfo shared = sharedFtpServer(false);
    FtpTestServer stopped;
    ASSERT_TRUE(stopped.started()) << stopped.error().toStdString();
    const FtpServerInfo down = stopped.info();
    stopped.stop();

    const QString wrongPassword = QStringLiteral("583927-wrong-%1").arg(shared.password);
    struct Case
    {
        const char *what;
        FileStoreSettings settings;
        QString expected;
    } cases[] = {
        {"wrong password", settingsFor(shared), QStringLiteral("Login denied")},
        {"unknown user", settingsFor(shared), QStringLiteral("Login denied")},
        {"server stopped", settingsFor(down), QStringLiteral("connect to server")},
        {"TLS demanded of a server without it", settingsFor(shared), QStringLiteral("SSL")},
    };
    cases[0].settings.password = wrongPassword;
    cases[1].settings.user = QStringLiteral("nobody");
    cases[3].settings.address.replace(QStringLiteral("ftp://"), QStringLiteral("ftps://"));

    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        FileStore store(c.settings);
        EXPECT_FALSE(store.connect());
        EXPECT_FALSE(store.connected());
        const QString error = store.errorString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("connecting to "))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.expected, Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_FALSE(error.contains(c.settings.password)) << error.toStdString();
        EXPECT_FALSE(error.contains(shared.password)) << error.toStdString();
        store.disconnect(); // harmless after a failed connect
        EXPECT_FALSE(store.put(QStringLiteral("/etc/hostname"), QStringLiteral("YP/x.jpg")));
    }
}

TEST(FileStoreServer, AServerKilledDuringALargePutFailsCleanly)
{
    SKIP_WITHOUT_FTP();
    FtpTestServer server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("large.jpg"));
    const QByteArray bytes = binaryBytes(64 * 1024 * 1024, 11);
    ASSERT_TRUE(writeFile(source, bytes));

    FileStore store(settingsFor(server.info()));
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    bool killed = false;
    qint64 doneAfterKill = 0;
    const bool stored =
        store.put(source, QStringLiteral("YP/A1024-1.jpg"), [&](qint64 done, qint64) {
            if (!killed && done >= 4 * 1024 * 1024) {
                server.kill();
                killed = true;
            } else if (killed) {
                doneAfterKill = done;
            }
            return true;
        });
    ASSERT_TRUE(killed);
    EXPECT_FALSE(stored);
    const QString error = store.errorString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("storing YP/A1024-1.jpg on ftp://127.0.0.1:")))
        << error.toStdString();
    EXPECT_NE(error, QStringLiteral("cancelled"));
    EXPECT_FALSE(error.contains(server.info().password));
    EXPECT_LT(doneAfterKill, bytes.size());
    // The session is gone, and so is the server.
    EXPECT_FALSE(store.connected());
    EXPECT_FALSE(store.put(source, QStringLiteral("YP/A1024-2.jpg")));
    EXPECT_EQ(store.errorString(), QStringLiteral("not connected to the file store"));
    EXPECT_FALSE(store.connect());
    // The part of the file the server received before it died lies under a temporary name,
    // never under the file's own.
    const QDir yp(server.info().root + QStringLiteral("/YP"));
    EXPECT_FALSE(yp.exists(QStringLiteral("A1024-1.jpg")));
    const QStringList kept = yp.entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].startsWith(QStringLiteral("A1024-1.jpg.")) &&
                kept[0].endsWith(QStringLiteral(".part")))
        << kept[0].toStdString();
    EXPECT_LT(QFileInfo(yp.filePath(kept[0])).size(), bytes.size());
}

TEST(FileStoreServer, PlainFtpUsesActiveModeUnlessAskedForPassive)
{
    SKIP_WITHOUT_FTP();
    FtpTestServer server({QStringLiteral("--active-only")});
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(writeFile(source, binaryBytes(100000)));

    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FileStoreSettings settings = settingsFor(server.info());
        settings.passive = passive;
        FileStore store(settings);
        ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
        const QString name = passive ? QStringLiteral("YP/p.jpg") : QStringLiteral("YP/a.jpg");
        EXPECT_EQ(store.put(source, name), !passive) << store.errorString().toStdString();
        EXPECT_EQ(QFileInfo::exists(server.info().root + u'/' + name), !passive);
    }
}

TEST(FileStoreServer, TlsChecksTheServerCertificateUnlessToldNotTo)
{
    if (!sharedFtpServer(true).isValid())
        GTEST_SKIP() << "VORN_TEST_FTPS is not set: scripts/test starts an FTP server with TLS "
                        "when python3-openssl is installed";
    FtpTestServer server({QStringLiteral("--tls")});
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("a.jpg"));
    const QByteArray bytes = binaryBytes(300000);
    ASSERT_TRUE(writeFile(source, bytes));

    const struct
    {
        const char *what;
        bool trustTheCertificate;
        bool verifyPeer;
        bool connects;
    } cases[] = {
        {"certificate trusted", true, true, true},
        {"self-signed certificate not trusted", false, true, false},
        {"checking switched off", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FileStoreSettings settings = settingsFor(server.info());
        if (!c.trustTheCertificate)
            settings.caFile.clear();
        settings.verifyPeer = c.verifyPeer;
        FileStore store(settings);
        ASSERT_EQ(store.connect(), c.connects) << store.errorString().toStdString();
        if (!c.connects) {
            EXPECT_TRUE(store.errorString().contains(QStringLiteral("certificate")))
                << store.errorString().toStdString();
            continue;
        }
        const QString name = QStringLiteral("YP/%1.jpg").arg(c.verifyPeer);
        ASSERT_TRUE(store.put(source, name)) << store.errorString().toStdString();
        EXPECT_EQ(readFile(server.info().root + u'/' + name), bytes);
    }
}

TEST(FileStoreServer, AMissingLocalFolderFailsAtConnect)
{
    QTemporaryDir work;
    FileStoreSettings settings;
    settings.address = work.filePath(QStringLiteral("not-mounted"));
    FileStore store(settings);
    EXPECT_FALSE(store.connect());
    EXPECT_FALSE(store.connected());
    EXPECT_TRUE(store.errorString().contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(QFileInfo::exists(settings.address));

    settings.address = QStringLiteral("ftp://user:secret@127.0.0.1/");
    FileStore withAccount(settings);
    EXPECT_FALSE(withAccount.connect());
    EXPECT_TRUE(withAccount.errorString().startsWith(QStringLiteral("file store address:")));
    EXPECT_FALSE(withAccount.errorString().contains(QStringLiteral("secret")));
}
