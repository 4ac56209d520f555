// A file store session against each kind of store: the loopback FTP server that scripts/test
// starts (active mode only), the one that requires TLS, and a local folder.
#include "platform/filestore/FileStore.h"
#include "FtpTestServer.h"
#include "StoreFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Each test runs once for every one of these, as the instantiation at the end lists all three.
enum class StoreKind { Ftp, Ftps, LocalFolder };

// This gives each parameter a readable suffix in the test name, such as
// AllStores/FileStoreSession.PutReplacesAFileOfTheSameName/Ftps.
std::string kindName(const ::testing::TestParamInfo<StoreKind> &info)
{
    switch (info.param) {
    case StoreKind::Ftp:
        return "Ftp";
    case StoreKind::Ftps:
        return "Ftps";
    case StoreKind::LocalFolder:
        return "LocalFolder";
    }
    return "Unknown";
}

// SetUp fills m_settings and m_root for the chosen store. The helpers then give three views of one
// file: its path as the store is told it, where it lands on disk under the store's root, and its
// local copy.
class FileStoreSession : public ::testing::TestWithParam<StoreKind>
{
protected:
    void SetUp() override
    {
        // Both the local folder and, for LocalFolder, the store's root are made inside m_work, so
        // it must exist first.
        ASSERT_TRUE(m_work.isValid());
        switch (GetParam()) {
        case StoreKind::Ftp:
            m_server = sharedFtpServer(false);
            // An invalid server info means no server is running, so the test is skipped rather
            // than failed.
            if (!m_server.isValid())
                GTEST_SKIP() << "VORN_TEST_FTP is not set: run scripts/test, which starts an "
                                "FTP server on loopback";
            m_settings.address = m_server.address;
            m_root = m_server.root;
            break;
        case StoreKind::Ftps:
            m_server = sharedFtpServer(true);
            if (!m_server.isValid())
                GTEST_SKIP() << "VORN_TEST_FTPS is not set: scripts/test starts an FTP server "
                                "with TLS when python3-openssl is installed";
            m_settings.address = m_server.address;
            // The TLS store also takes the server's CA file in its settings.
            m_settings.caFile = m_server.caFile;
            m_root = m_server.root;
            break;
        case StoreKind::LocalFolder:
            // A folder name with a blank and Chinese, as a file URL carries them encoded.
            m_root = m_work.filePath(QStringLiteral("样品 store"));
            ASSERT_TRUE(QDir().mkpath(m_root));
            // The file URL carries the blank and the Chinese characters percent-encoded, so the
            // encoded form is plain ASCII and fromLatin1 reads it unchanged.
            m_settings.address = QString::fromLatin1(QUrl::fromLocalFile(m_root).toEncoded());
            break;
        }
        // For LocalFolder m_server is never assigned, so these copy its default-constructed
        // values.
        m_settings.user = m_server.user;
        m_settings.password = m_server.password;
        m_local = m_work.filePath(QStringLiteral("local"));
        ASSERT_TRUE(QDir().mkpath(m_local));
        // Each test works in a folder of its own, which the store has to make.
        m_folder = uniqueName(QStringLiteral("YP"));
    }

    // This is the path handed to put and get: the test's folder, a slash and the name.
    QString remote(const QString &name) const { return m_folder + u'/' + name; }
    // This is the same file as it lies on disk under m_root. The tests read it directly to check
    // what the store holds.
    QString onStore(const QString &name) const { return m_root + u'/' + remote(name); }
    QString local(const QString &name) const { return m_local + u'/' + name; }
    // True for both Ftp and Ftps.
    bool isFtp() const { return GetParam() != StoreKind::LocalFolder; }

    QTemporaryDir m_work;
    FtpServerInfo m_server;
    FileStoreSettings m_settings;
    QString m_root;
    QString m_local;
    QString m_folder;
};

} // namespace

TEST_P(FileStoreSession, PutThenGetGivesTheSameBytesAndPutMakesTheFolder)
{
    // ";type=a" would make a careless URL a text transfer, which rewrites line ends.
    const QString name = QStringLiteral("样品 #1;type=a.jpg");
    // The 1 MiB + 3 bytes are not a whole number of power-of-two blocks, so the last block of the
    // transfer is a short one.
    const QByteArray bytes = binaryBytes(1024 * 1024 + 3);
    ASSERT_TRUE(writeFile(local(QStringLiteral("source.jpg")), bytes));
    // The folder is absent here, so a successful put proves that put made it.
    ASSERT_FALSE(QFileInfo::exists(m_root + u'/' + m_folder));

    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    EXPECT_TRUE(store.connected());
    ASSERT_TRUE(store.put(local(QStringLiteral("source.jpg")), remote(name)))
        << store.errorString().toStdString();
    EXPECT_TRUE(store.errorString().isEmpty());

    bool stored = false;
    // The exists flag tells a missing file from an empty one.
    EXPECT_EQ(readFile(onStore(name), &stored), bytes);
    EXPECT_TRUE(stored);
    ASSERT_TRUE(store.get(remote(name), local(QStringLiteral("fetched.jpg"))))
        << store.errorString().toStdString();
    EXPECT_EQ(readFile(local(QStringLiteral("fetched.jpg"))), bytes);
    // Nothing but the two files: the temporary file of the download is gone.
    EXPECT_EQ(listTree(m_local),
              QStringList({QStringLiteral("fetched.jpg"), QStringLiteral("source.jpg")}));
    // The downloaded file must be readable by other users, not only by its owner.
    EXPECT_TRUE(QFileInfo(local(QStringLiteral("fetched.jpg"))).permissions() &
                QFileDevice::ReadOther);
    store.disconnect();
    EXPECT_FALSE(store.connected());
}

TEST_P(FileStoreSession, PutReplacesAFileOfTheSameName)
{
    // These are written in this order, long, then short, then empty. A put that wrote over without
    // truncating would leave "short" followed by the tail of the longer text.
    ASSERT_TRUE(writeFile(local(QStringLiteral("long.jpg")), QByteArray("a longer first file")));
    ASSERT_TRUE(writeFile(local(QStringLiteral("short.jpg")), QByteArray("short")));
    ASSERT_TRUE(writeFile(local(QStringLiteral("empty.jpg")), QByteArray()));
    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    const QString name = QStringLiteral("A1024-1.jpg");
    ASSERT_TRUE(store.put(local(QStringLiteral("long.jpg")), remote(name)));
    ASSERT_TRUE(store.put(local(QStringLiteral("short.jpg")), remote(name)));
    EXPECT_EQ(readFile(onStore(name)), QByteArray("short"));
    ASSERT_TRUE(store.put(local(QStringLiteral("empty.jpg")), remote(name)));
    // An empty result only passes with exists true, so the zero-byte file must really be on the
    // store.
    bool exists = false;
    EXPECT_EQ(readFile(onStore(name), &exists), QByteArray());
    EXPECT_TRUE(exists);
    // An empty file comes back as an empty file.
    ASSERT_TRUE(store.get(remote(name), local(QStringLiteral("fetched-empty.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(local(QStringLiteral("fetched-empty.jpg"))));
}

TEST_P(FileStoreSession, SeveralFilesGoOverOneLogInWithProgressPerFile)
{
    // The sizes are 3 MiB, 17 bytes and 200 KiB. Seeds 7, 8 and 9 give each file different bytes.
    const qsizetype sizes[] = {3 * 1024 * 1024, 17, 200 * 1024};
    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("A1024-%1.jpg").arg(i + 1);
        const QByteArray bytes = binaryBytes(sizes[i], quint32(i + 7));
        ASSERT_TRUE(writeFile(local(name), bytes));
        QList<QPair<qint64, qint64>> reports;
        // Returning true from the callback lets the transfer go on.
        ASSERT_TRUE(store.put(local(name), remote(name), [&](qint64 done, qint64 total) {
            reports.append({done, total});
            return true;
        })) << store.errorString().toStdString();
        EXPECT_EQ(readFile(onStore(name)), bytes);
        ASSERT_FALSE(reports.isEmpty());
        // The last report must say every byte is done, as (size, size).
        EXPECT_EQ(reports.last(), qMakePair(qint64(sizes[i]), qint64(sizes[i])));
        // The count of bytes done never goes back.
        for (qsizetype r = 1; r < reports.size(); ++r)
            EXPECT_LE(reports[r - 1].first, reports[r].first);
    }
    if (!isFtp())
        return;
    // The server logs every STOR with the client's address and port: one port, one session.
    // It writes the line as it closes the file, which may come just after its reply.
    const QRegularExpression stor(QStringLiteral("(127\\.0\\.0\\.1:\\d+)-\\S* STOR \\S*%1/")
                                      .arg(QRegularExpression::escape(m_folder)));
    QString log;
    QSet<QString> sessions;
    int stores = 0;
    // The log is reread every 20 ms for up to 10 s until three STORs show. There is no sleep
    // before the first read, because log is still null then, and the counts start from zero on
    // each pass since the whole log is read again.
    for (const QDeadlineTimer deadline(10000); stores < 3 && !deadline.hasExpired();) {
        if (!log.isNull())
            QThread::msleep(20);
        log = QString::fromUtf8(readFile(m_server.logFile()));
        sessions.clear();
        stores = 0;
        for (auto it = stor.globalMatch(log); it.hasNext(); ++stores)
            sessions.insert(it.next().captured(1));
    }
    EXPECT_EQ(stores, 3);
    // All three uploads came from one client port, so they went over one control connection.
    EXPECT_EQ(sessions.size(), 1);
    const QString session = *sessions.begin();
    // Exactly one USER line for that connection means one log-in carried all three files.
    EXPECT_EQ(
        log.count(session + QStringLiteral("-[") + m_server.user + QStringLiteral("] USER '")), 1);
}

TEST_P(FileStoreSession, GetOfAMissingFileFailsAndLeavesNoFile)
{
    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    EXPECT_FALSE(store.get(remote(QStringLiteral("A1024-99.jpg")), local(QStringLiteral("x.jpg"))));
    EXPECT_FALSE(store.errorString().isEmpty());
    // An empty folder shows that no partial file and no temporary file was left behind.
    EXPECT_TRUE(listTree(m_local).isEmpty()) << listTree(m_local).join(u' ').toStdString();
    // The session goes on after a refusal.
    EXPECT_TRUE(store.connected());
    ASSERT_TRUE(writeFile(local(QStringLiteral("a.jpg")), QByteArray("picture")));
    ASSERT_TRUE(store.put(local(QStringLiteral("a.jpg")), remote(QStringLiteral("a.jpg"))))
        << store.errorString().toStdString();
    EXPECT_TRUE(store.get(remote(QStringLiteral("a.jpg")), local(QStringLiteral("b.jpg"))))
        << store.errorString().toStdString();
    EXPECT_EQ(readFile(local(QStringLiteral("b.jpg"))), QByteArray("picture"));
}

TEST_P(FileStoreSession, GetNeverOverwritesALocalFile)
{
    ASSERT_TRUE(writeFile(local(QStringLiteral("a.jpg")), QByteArray("on the store")));
    ASSERT_TRUE(writeFile(local(QStringLiteral("cached.jpg")), QByteArray("cached copy")));
    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    ASSERT_TRUE(store.put(local(QStringLiteral("a.jpg")), remote(QStringLiteral("a.jpg"))));
    // The local target exists already, so get must fail and leave the cached copy as it was.
    EXPECT_FALSE(store.get(remote(QStringLiteral("a.jpg")), local(QStringLiteral("cached.jpg"))));
    EXPECT_TRUE(store.errorString().contains(QStringLiteral("exists already")));
    EXPECT_EQ(readFile(local(QStringLiteral("cached.jpg"))), QByteArray("cached copy"));
    EXPECT_EQ(listTree(m_local),
              QStringList({QStringLiteral("a.jpg"), QStringLiteral("cached.jpg")}));
    // A target folder that is not there is an error, not a folder made on the way.
    EXPECT_FALSE(store.get(remote(QStringLiteral("a.jpg")), local(QStringLiteral("no/x.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("no"))));
}

TEST_P(FileStoreSession, RefusesRemotePathsThatLeaveTheirFolderAndSendsNothing)
{
    // The unique marker makes any file or folder written by a refused path findable by its name
    // alone.
    const QString marker = uniqueName(QStringLiteral("refused"));
    ASSERT_TRUE(writeFile(local(QStringLiteral("a.jpg")), QByteArray("picture")));
    // The cases are empty, parent steps, absolute paths, backslashes, two folder levels, a folder
    // with no name, and CR LF smuggling a DELE command.
    const QString cases[] = {
        QString(),
        QStringLiteral(".."),
        QStringLiteral("../") + marker,
        QStringLiteral("YP/../") + marker,
        QStringLiteral("/YP/") + marker,
        QStringLiteral("\\YP\\") + marker,
        QStringLiteral("YP\\") + marker,
        QStringLiteral("YP/sub/") + marker,
        QStringLiteral("YP/"),
        QStringLiteral("YP/") + marker + QStringLiteral("\r\nDELE a.jpg"),
    };
    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(store.put(local(QStringLiteral("a.jpg")), path));
        EXPECT_TRUE(store.errorString().startsWith(QStringLiteral("remote path refused")))
            << store.errorString().toStdString();
        // The same paths are refused for get, and no local file is made.
        EXPECT_FALSE(store.get(path, local(QStringLiteral("got.jpg"))));
        EXPECT_TRUE(store.errorString().startsWith(QStringLiteral("remote path refused")));
        EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("got.jpg"))));
    }
    // Nothing by that name anywhere around the store, above its top folder included.
    for (const QString &entry : listTree(QFileInfo(m_root).path()))
        EXPECT_FALSE(entry.contains(marker)) << entry.toStdString();
    // Refusals are checked before anything is sent, so the session stays open.
    EXPECT_TRUE(store.connected());
}

TEST_P(FileStoreSession, CancelledTransfersFailWithCancelledAndLeaveNoDownload)
{
    const QByteArray bytes = binaryBytes(8 * 1024 * 1024, 3);
    ASSERT_TRUE(writeFile(local(QStringLiteral("big.jpg")), bytes));
    // The callback records the last byte count in *seen and returns false once done reaches limit.
    // With limit 262144, the first report at or past 256 KiB stops the transfer.
    const auto cancelAfter = [](qint64 limit, qint64 *seen) {
        return [limit, seen](qint64 done, qint64) {
            *seen = done;
            return done < limit;
        };
    };

    FileStore store(m_settings);
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    qint64 seen = 0;
    EXPECT_FALSE(store.put(local(QStringLiteral("big.jpg")), remote(QStringLiteral("big.jpg")),
                           cancelAfter(256 * 1024, &seen)));
    EXPECT_EQ(store.errorString(), QStringLiteral("cancelled"));
    // Stopping before 8 MiB shows the cancel took effect mid-transfer.
    EXPECT_LT(seen, bytes.size());
    EXPECT_FALSE(QFileInfo::exists(onStore(QStringLiteral("big.jpg"))))
        << "no part of the file under its name";
    // A folder store removes what the cancelled transfer wrote under its temporary name.
    if (!isFtp()) {
        // Only the test's folder is left, and it is empty.
        EXPECT_EQ(listTree(m_root), QStringList(m_folder));
    }

    // A cancelled session may have been closed; a new one fetches the file, cancelled too.
    if (!store.connected()) {
        ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    }
    // The whole file is put here so that the following get has something to cancel.
    ASSERT_TRUE(store.put(local(QStringLiteral("big.jpg")), remote(QStringLiteral("big.jpg"))))
        << store.errorString().toStdString();
    EXPECT_FALSE(store.get(remote(QStringLiteral("big.jpg")), local(QStringLiteral("got.jpg")),
                           cancelAfter(256 * 1024, &seen)));
    EXPECT_EQ(store.errorString(), QStringLiteral("cancelled"));
    // Only the source remains: neither got.jpg nor a temporary file of the download.
    EXPECT_EQ(listTree(m_local), QStringList(QStringLiteral("big.jpg")));
}

TEST_P(FileStoreSession, TransfersNeedAnOpenSession)
{
    ASSERT_TRUE(writeFile(local(QStringLiteral("a.jpg")), QByteArray("picture")));
    FileStore store(m_settings);
    store.disconnect(); // harmless before any connection
    EXPECT_FALSE(store.connected());
    // A put before connect fails with a fixed message.
    EXPECT_FALSE(store.put(local(QStringLiteral("a.jpg")), remote(QStringLiteral("a.jpg"))));
    EXPECT_EQ(store.errorString(), QStringLiteral("not connected to the file store"));
    ASSERT_TRUE(store.connect()) << store.errorString().toStdString();
    ASSERT_TRUE(store.connect()); // a second call keeps the session
    EXPECT_TRUE(store.put(local(QStringLiteral("a.jpg")), remote(QStringLiteral("a.jpg"))));
    store.disconnect();
    // A second disconnect is harmless as well.
    store.disconnect();
    EXPECT_FALSE(store.get(remote(QStringLiteral("a.jpg")), local(QStringLiteral("b.jpg"))));
    EXPECT_EQ(store.errorString(), QStringLiteral("not connected to the file store"));
    // While disconnected even a missing local file fails; the message is not checked here, since
    // the session check may come first.
    EXPECT_FALSE(store.put(local(QStringLiteral("missing.jpg")), remote(QStringLiteral("m.jpg"))));
    // A local file that cannot be read fails before anything is sent.
    ASSERT_TRUE(store.connect());
    EXPECT_FALSE(store.put(local(QStringLiteral("missing.jpg")), remote(QStringLiteral("m.jpg"))));
    // Once connected, the missing source is reported as unreadable.
    EXPECT_TRUE(store.errorString().startsWith(QStringLiteral("cannot read")));
    EXPECT_FALSE(QFileInfo::exists(onStore(QStringLiteral("m.jpg"))));
}

// Ftp and Ftps skip themselves in SetUp when their server is not running.
INSTANTIATE_TEST_SUITE_P(AllStores, FileStoreSession,
                         ::testing::Values(StoreKind::Ftp, StoreKind::Ftps, StoreKind::LocalFolder),
                         kindName);
