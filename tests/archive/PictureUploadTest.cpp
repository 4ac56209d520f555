// Uploading the pictures of a product to a real file store (a local folder, an FTP server on
// loopback, with TLS where it runs) on every engine: names, records, numbers, what a failure
// leaves behind.
#include "archive/PictureUpload.h"
#include "FtpTestServer.h"
#include "PictureFixtures.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Fixture: the two products of the store tests, a temporary folder of source pictures, and a
// temporary store folder whose YP subfolder receives the uploaded files.
class PictureUploadTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        addCategory(connection(), QStringLiteral("C1"), QStringLiteral("-1"), 0,
                    QStringLiteral("面料"));
        addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"),
                   QStringLiteral("A1024"));
        addProduct(connection(), QStringLiteral("P2"), QStringLiteral("C1"), QStringLiteral("A.1"));
        // YP is created up front; the tests read stored files from store/YP.
        QDir(store.path()).mkpath(QStringLiteral("YP"));
    }

    // Writes a decodable w by h picture into the source folder and returns its path.
    QString picture(const QString &name, int w = 400, int h = 300)
    {
        return writePicture(files.filePath(name), w, h);
    }
    // Local store: the address is the folder, with no user, password or CA file.
    FileStoreSettings local() const
    {
        FileStoreSettings s;
        s.address = store.path();
        return s;
    }
    // Copies the server's address, login and CA file, which a TLS server needs.
    static FileStoreSettings ftp(const FtpServerInfo &server)
    {
        FileStoreSettings s;
        s.address = server.address;
        s.user = server.user;
        s.password = server.password;
        s.caFile = server.caFile;
        return s;
    }
    // Each call builds a new PictureUpload, so only the database and the store carry over between
    // uploads. The uploader name contains an apostrophe so the test can see it recorded intact in
    // TP_File.Filler. An empty progress means no callback; a callback that returns false cancels.
    PictureUpload::Result upload(const FileStoreSettings &where, const QString &product,
                                 const QString &number, const QStringList &paths,
                                 const PictureUpload::Progress &progress = {})
    {
        PictureUpload up(&connection(), where);
        return up.run({product, number, QStringLiteral("王'小明"), paths, QColor(240, 240, 240)},
                      progress);
    }
    // The product's names in XD_File ordered by XFID; tests that rely on another order sort the
    // list themselves.
    QStringList recordedNames(const QString &product)
    {
        QStringList names;
        QSqlQuery q(connection().database());
        q.prepare(QStringLiteral("select FileName from XD_File where CYID=? order by XFID"));
        q.addBindValue(product);
        q.exec();
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    // The table name is concatenated into the SQL, so only literal table names from the tests are
    // passed here.
    int count(const QString &table)
    {
        return scalar(connection(), QStringLiteral("select count(*) from ") + table).toInt();
    }
    int flag(const QString &product)
    {
        return scalar(connection(), QStringLiteral("select TPFlag from CP_YDang where CYID=?"),
                      {product})
            .toInt();
    }

    QTemporaryDir files;
    QTemporaryDir store;
    MessageRecorder messages;
};

TEST_P(PictureUploadTest, FilesAreStoredNumberedAndRecordedWithTheirThumbnails)
{
    // A 4000x3000 landscape and a 600x800 portrait: both must give a 160x120 thumbnail.
    const QString first = picture(QStringLiteral("IMG_0001.JPG"), 4000, 3000);
    const QString second = picture(QStringLiteral("a.b.jpg"), 600, 800);
    auto r = upload(local(), QStringLiteral("P1"), QStringLiteral("A1024"), {first, second});
    ASSERT_EQ(r.outcome, PictureUpload::Outcome::Uploaded) << r.detail.toStdString();
    EXPECT_EQ(r.stored, 2);
    EXPECT_TRUE(r.leftOut.isEmpty());
    // Names follow pictureFileName: IMG_0001.JPG keeps ".JPG" and a.b.jpg keeps ".b.jpg".
    EXPECT_EQ(recordedNames(QStringLiteral("P1")),
              (QStringList{QStringLiteral("A1024-1.JPG"), QStringLiteral("A1024-2.b.jpg")}));
    // The stored files must be byte for byte the sources.
    EXPECT_EQ(fileBytes(store.filePath(QStringLiteral("YP/A1024-1.JPG"))), fileBytes(first));
    EXPECT_EQ(fileBytes(store.filePath(QStringLiteral("YP/A1024-2.b.jpg"))), fileBytes(second));
    EXPECT_EQ(flag(QStringLiteral("P1")), 1);

    QSqlQuery q(connection().database());
    // Joins both tables on the shared id. Each row must carry the product, number, type YP, a
    // valid date, the owner key, the sample type, the uploader name with its apostrophe, and a
    // thumbnail.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "select A.CYID, A.CYNO, A.FileType, A.FileDate, B.WBID, B.TFType, B.Filler, B.FilesOther "
        "from XD_File A, TP_File B where A.XFID=B.TFID order by A.XFID")));
    QList<QSize> sizes;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("P1"));
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("A1024"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("YP"));
        EXPECT_TRUE(q.value(3).toDate().isValid());
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("P1"));
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("样品"));
        EXPECT_EQ(q.value(6).toString(), QStringLiteral("王'小明"));
        const QImage thumb = decodeThumbnail(q.value(7).toByteArray());
        EXPECT_EQ(thumb.size(), QSize(160, 120));
        sizes << thumb.size();
    }
    // Exactly two rows: one per file.
    EXPECT_EQ(sizes.size(), 2);

    // A second upload goes on from the largest number.
    r = upload(local(), QStringLiteral("P1"), QStringLiteral("A1024"),
               {picture(QStringLiteral("c.png"))});
    ASSERT_EQ(r.outcome, PictureUpload::Outcome::Uploaded);
    // Numbers 1 and 2 exist, so the third file gets 3 and keeps its ".png".
    EXPECT_EQ(recordedNames(QStringLiteral("P1")).last(), QStringLiteral("A1024-3.png"));
}

TEST_P(PictureUploadTest, NumbersNeverRepeatForAFullStopInTheNumberOrPast99)
{
    const QString pic = picture(QStringLiteral("x.jpg"));
    // Two uploads to A.1 must give 1 and 2; the full stop inside the number must not cut the
    // number short.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(upload(local(), QStringLiteral("P2"), QStringLiteral("A.1"), {pic}).outcome,
                  PictureUpload::Outcome::Uploaded);
    EXPECT_EQ(recordedNames(QStringLiteral("P2")),
              (QStringList{QStringLiteral("A.1-1.jpg"), QStringLiteral("A.1-2.jpg")}));

    // A record numbered 99 added directly, with no file on the store.
    addPictureRecord(connection(), QStringLiteral("YP0099"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-99.jpg"), {});
    // The same source twice in one upload still takes two numbers, 100 and 101, and the later
    // upload takes 102.
    ASSERT_EQ(upload(local(), QStringLiteral("P1"), QStringLiteral("A1024"), {pic, pic}).outcome,
              PictureUpload::Outcome::Uploaded);
    ASSERT_EQ(upload(local(), QStringLiteral("P1"), QStringLiteral("A1024"), {pic}).outcome,
              PictureUpload::Outcome::Uploaded);
    QStringList names = recordedNames(QStringLiteral("P1"));
    // Sorted as text, the -100 to -102 names come before -99.
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("A1024-100.jpg"), QStringLiteral("A1024-101.jpg"),
                           QStringLiteral("A1024-102.jpg"), QStringLiteral("A1024-99.jpg")}));
}

TEST_P(PictureUploadTest, AFileThatIsNotAPictureStopsTheUploadBeforeAnythingIsSent)
{
    const QString good = picture(QStringLiteral("good.jpg"));
    // A text file with a ".jpg" ending: the check is on content, not the extension.
    const QString bad = writeText(files.filePath(QStringLiteral("notes.jpg")), "not a picture");
    const auto r = upload(local(), QStringLiteral("P1"), QStringLiteral("A1024"), {good, bad});
    EXPECT_EQ(r.outcome, PictureUpload::Outcome::NotPictures);
    // The detail names the bad file and not the good one.
    EXPECT_TRUE(r.detail.contains(QStringLiteral("notes.jpg"))) << r.detail.toStdString();
    EXPECT_FALSE(r.detail.contains(QStringLiteral("good.jpg")));
    // Nothing reached the store or either table and the tick stays 0, so every file is checked
    // before any is sent.
    EXPECT_TRUE(QDir(store.filePath(QStringLiteral("YP"))).isEmpty());
    EXPECT_EQ(count(QStringLiteral("XD_File")), 0);
    EXPECT_EQ(count(QStringLiteral("TP_File")), 0);
    EXPECT_EQ(flag(QStringLiteral("P1")), 0);
}

TEST_P(PictureUploadTest, CancellingRecordsNothing)
{
    const QString pic = picture(QStringLiteral("x.jpg"));
    const auto r = upload(local(), QStringLiteral("P1"), QStringLiteral("A1024"), {pic, pic, pic},
                          [](int index, int, qint64, qint64) { return index < 2; });
    EXPECT_EQ(r.outcome, PictureUpload::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("XD_File")), 0);
    EXPECT_EQ(count(QStringLiteral("TP_File")), 0);
    EXPECT_EQ(flag(QStringLiteral("P1")), 0);
}

TEST_P(PictureUploadTest, AnFtpServerGetsTheFilesInItsPictureFolder)
{
    // Plain FTP, then TLS. A server that is not running is skipped instead of failing the test.
    for (bool tls : {false, true}) {
        const FtpServerInfo server = sharedFtpServer(tls);
        if (!server.isValid())
            continue;
        const QString pic = picture(QStringLiteral("IMG_7.jpeg"));
        const auto r = upload(ftp(server), QStringLiteral("P1"), QStringLiteral("A1024"), {pic});
        ASSERT_EQ(r.outcome, PictureUpload::Outcome::Uploaded) << r.detail.toStdString();
        const QString name = recordedNames(QStringLiteral("P1")).last();
        // The stored file is read back from the server's root folder on disk.
        EXPECT_EQ(fileBytes(server.root + QStringLiteral("/YP/") + name), fileBytes(pic))
            << (tls ? "ftps " : "ftp ") << name.toStdString();
    }
    // Skips only when even the plain server is missing, after whatever checks could run.
    if (!sharedFtpServer(false).isValid())
        GTEST_SKIP() << "no FTP test server (scripts/test starts one)";
}

TEST_P(PictureUploadTest, AWrongPasswordOrAStoppedServerRecordsNothing)
{
    // A server of the test's own, so it can be stopped without touching the shared one.
    FtpTestServer own;
    ASSERT_TRUE(own.started()) << own.error().toStdString();
    FileStoreSettings wrong = ftp(own.info());
    wrong.password = QStringLiteral("not-the-password");
    const QString pic = picture(QStringLiteral("x.jpg"));
    auto r = upload(wrong, QStringLiteral("P1"), QStringLiteral("A1024"), {pic});
    // A refused login gives NoConnection, and the detail must not repeat the password.
    EXPECT_EQ(r.outcome, PictureUpload::Outcome::NoConnection);
    EXPECT_FALSE(r.detail.contains(QStringLiteral("not-the-password")));

    // After the stop the correct settings cannot connect either. Neither attempt leaves a record
    // or the tick.
    own.stop();
    r = upload(ftp(own.info()), QStringLiteral("P1"), QStringLiteral("A1024"), {pic});
    EXPECT_EQ(r.outcome, PictureUpload::Outcome::NoConnection);
    EXPECT_EQ(count(QStringLiteral("XD_File")), 0);
    EXPECT_EQ(flag(QStringLiteral("P1")), 0);
}

TEST_P(PictureUploadTest, AServerLostInTheMiddleLeavesTheStoredFilesRecordedAndNamesTheRest)
{
    FtpTestServer own;
    ASSERT_TRUE(own.started()) << own.error().toStdString();
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << picture(QStringLiteral("p%1.jpg").arg(i));
    const auto r = upload(ftp(own.info()), QStringLiteral("P1"), QStringLiteral("A1024"), paths,
                          [&, killed = false](int index, int, qint64, qint64) mutable {
                              if (index == 2 && !killed) {
                                  own.kill();
                                  killed = true;
                              }
                              return true;
                          });
    // A partial failure still reports Uploaded: two stored, three left out, with the last file
    // named among them.
    ASSERT_EQ(r.outcome, PictureUpload::Outcome::Uploaded) << r.detail.toStdString();
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.leftOut.size(), 3);
    EXPECT_TRUE(r.leftOut.join(u' ').contains(QStringLiteral("p4.jpg")));
    // Every record has its file, and only they.
    const QStringList names = recordedNames(QStringLiteral("P1"));
    EXPECT_EQ(names.size(), 2);
    // Every recorded name has non-empty bytes on the server, so no record points at a missing
    // file.
    for (const QString &name : names)
        EXPECT_FALSE(fileBytes(own.info().root + QStringLiteral("/YP/") + name).isEmpty());
    EXPECT_EQ(count(QStringLiteral("TP_File")), 2);
    // The tick is set because some pictures were stored.
    EXPECT_EQ(flag(QStringLiteral("P1")), 1);
}

// The server dies while the second of three files travels: the first is stored and recorded,
// and no part of the second lies under the name a record would give it.
TEST_P(PictureUploadTest, AServerKilledInTheMiddleOfAFileLeavesNoPartUnderItsName)
{
    FtpTestServer own;
    ASSERT_TRUE(own.started()) << own.error().toStdString();
    // largePicture at 32 makes the middle file large enough to still be in transit after 4 MiB.
    const QStringList paths = {picture(QStringLiteral("p1.jpg")),
                               largePicture(files.filePath(QStringLiteral("p2.jpg")), 32),
                               picture(QStringLiteral("p3.jpg"))};
    bool killed = false;
    const auto r =
        upload(ftp(own.info()), QStringLiteral("P1"), QStringLiteral("A1024"), paths,
               [&](int index, int, qint64 done, qint64 total) {
                   // Kill once the second file (index 1) has sent at least 4 MiB but not all of
                   // it, so the transfer is cut mid-file.
                   if (index == 1 && !killed && done >= 4 * 1024 * 1024 && done < total) {
                       own.kill();
                       killed = true;
                   }
                   return true;
               });
    // Without the kill the remaining checks prove nothing.
    ASSERT_TRUE(killed);
    ASSERT_EQ(r.outcome, PictureUpload::Outcome::Uploaded) << r.detail.toStdString();
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.leftOut.size(), 2);
    // Only the first file is recorded, under number 1.
    EXPECT_EQ(recordedNames(QStringLiteral("P1")), QStringList{QStringLiteral("A1024-1.jpg")});
    const QDir yp(own.info().root + QStringLiteral("/YP"));
    EXPECT_EQ(fileBytes(yp.filePath(QStringLiteral("A1024-1.jpg"))), fileBytes(paths[0]));
    // Whatever the server kept of the second file lies under a temporary name.
    const QStringList kept = yp.entryList(QDir::Files);
    // Any other file in YP must be "A1024-2.jpg.<something>.part": a partial transfer may stay on
    // the server, but only under a temporary name, never the final one.
    for (const QString &name : kept) {
        if (name != QStringLiteral("A1024-1.jpg")) {
            EXPECT_TRUE(name.startsWith(QStringLiteral("A1024-2.jpg.")) &&
                        name.endsWith(QStringLiteral(".part")))
                << name.toStdString();
        }
    }
}

VORN_ON_EVERY_ENGINE(PictureUploadTest);

} // namespace
