// Pictures of many products from one folder, through the batch upload dialog, against a
// local store and the FTP server on loopback, on every engine: which file belongs to which
// product, what is uploaded and recorded, what is named as matching nothing, and a cancel.
#include "FtpTestServer.h"
#include "PictureFixtures.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "archive/PictureFolderUpload.h"
#include "archive/TfrmFolderUp.h"

#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class PictureFolderTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Connection &c = connection();
        addCategory(c, QStringLiteral("C1"), QStringLiteral("-1"), 0, QStringLiteral("面料"));
        addProduct(c, QStringLiteral("P1"), QStringLiteral("C1"), QStringLiteral("A1024"));
        addProduct(c, QStringLiteral("P3"), QStringLiteral("C1"), QStringLiteral("TC-R"));
        addProduct(c, QStringLiteral("P4"), QStringLiteral("C1"), QStringLiteral("TC-R-01"));
        for (const char *name : {"A1024.jpg", "A1024-2.jpg", "A1024 正面.png", "TC-R-01-2.jpg",
                                 "TC-R 背面.jpg", "B999.jpg", "A10245.jpg"})
            writePicture(folder.filePath(QString::fromUtf8(name)), 640, 480);
        writeText(folder.filePath(QStringLiteral("说明.txt")), "not a picture");
        QDir(store.path()).mkpath(QStringLiteral("YP"));
    }

    int records(const char *product)
    {
        return scalar(connection(), QStringLiteral("select count(*) from XD_File where CYID=?"),
                      {QString::fromLatin1(product)})
            .toInt();
    }
    int flag(const char *product)
    {
        return scalar(connection(), QStringLiteral("select TPFlag from CP_YDang where CYID=?"),
                      {QString::fromLatin1(product)})
            .toInt();
    }

    // Uploads the folder through the dialog to the store at `address` and checks the outcome.
    void uploadThrough(const QString &address, const QString &storeRoot)
    {
        ctx.session.fileServerAddress = address;
        TfrmFolderUp dialog(nullptr, ctx.over(&connection()));
        chooser.chooseFolder(folder.path());
        dialog.ChooseFolderClick();
        // The matches, then the files that match no product; the text file is no picture.
        ASSERT_EQ(dialog.table()->rowCount(), 7);
        QStringList listed;
        for (int r = 0; r < 7; ++r)
            listed << dialog.table()->item(r, 0)->text() + QLatin1Char('=') +
                          dialog.table()->item(r, 1)->text();
        EXPECT_EQ(listed, (QStringList{QStringLiteral("A1024 正面.png=A1024"),
                                       QStringLiteral("A1024-2.jpg=A1024"),
                                       QStringLiteral("A1024.jpg=A1024"),
                                       QStringLiteral("TC-R 背面.jpg=TC-R"),
                                       QStringLiteral("TC-R-01-2.jpg=TC-R-01"),
                                       QStringLiteral("A10245.jpg=没有对应的产品"),
                                       QStringLiteral("B999.jpg=没有对应的产品")}));
        EXPECT_EQ(dialog.scan().skipped, QStringList{QStringLiteral("说明.txt")});

        dialog.FileUpClick();
        ASSERT_EQ(messages.texts(),
                  QStringList{QStringLiteral("5个文件上传成功！2个文件没有对应的产品。")});
        EXPECT_EQ(messages.last().detail,
                  QStringLiteral("没有对应产品的文件：\nA10245.jpg\nB999.jpg"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(records("P1"), 3);
        EXPECT_EQ(records("P3"), 1);
        EXPECT_EQ(records("P4"), 1);
        EXPECT_EQ(flag("P1"), 1);
        EXPECT_EQ(flag("P4"), 1);
        // Each picture lies on the store under the name its record gives, whole.
        QSqlQuery q(connection().database());
        ASSERT_TRUE(q.exec(QStringLiteral("select FileName from XD_File order by XFID")));
        int stored = 0;
        while (q.next()) {
            const QString name = q.value(0).toString();
            EXPECT_GT(QFileInfo(storeRoot + QStringLiteral("/YP/") + name).size(), 1000)
                << name.toStdString();
            ++stored;
        }
        EXPECT_EQ(stored, 5);
        EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from TP_File")).toInt(), 5);
    }

    TestContext ctx;
    QTemporaryDir folder;
    QTemporaryDir store;
    MessageRecorder messages;
    FileChooser chooser;
};

TEST_P(PictureFolderTest, TheFolderGoesToTheLocalStoreProductByProduct)
{
    uploadThrough(store.path(), store.path());
}

TEST_P(PictureFolderTest, TheFolderGoesToTheFtpServer)
{
    const FtpServerInfo server = sharedFtpServer(false);
    if (!server.isValid())
        GTEST_SKIP() << "no FTP test server (scripts/test starts one)";
    ctx.settings.fileStoreUser = server.user;
    ctx.settings.fileStorePassword = server.password;
    QDir(server.root).mkpath(QStringLiteral("YP"));
    // Names that other tests on the shared server might use are this test's own here.
    uploadThrough(server.address, server.root);
}

// A product that another workstation deleted after the folder was read gets nothing; the
// headline counts its picture as failed, not only the details.
TEST_P(PictureFolderTest, TheHeadlineCountsThePicturesThatFailed)
{
    ctx.session.fileServerAddress = store.path();
    TfrmFolderUp dialog(nullptr, ctx.over(&connection()));
    chooser.chooseFolder(folder.path());
    dialog.ChooseFolderClick();
    ASSERT_EQ(dialog.scan().matchedFiles(), 5);
    execWith(connection(), QStringLiteral("delete from CP_YDang where CYID=?"),
             {QStringLiteral("P3")});

    dialog.FileUpClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "4个文件上传成功，1个文件上传失败！2个文件没有对应的产品。")});
    EXPECT_TRUE(messages.last().detail.contains(QStringLiteral("上传失败：\nTC-R: ")))
        << messages.last().detail.toStdString();
    EXPECT_EQ(records("P1"), 3);
    EXPECT_EQ(records("P4"), 1);
    EXPECT_EQ(records("P3"), 0);
}

// 取消 during the second product: the first keeps its pictures, the second gets none, and the
// products after it are not touched.
TEST_P(PictureFolderTest, ACancelKeepsTheProductsDoneAndRecordsNothingMore)
{
    const PictureFolderUpload::Scan scan = PictureFolderUpload::scan(&connection(), folder.path());
    ASSERT_EQ(scan.products.size(), 3);
    FileStoreSettings local;
    local.address = store.path();
    const PictureFolderUpload::Result r = PictureFolderUpload::upload(
        &connection(), local, scan, QStringLiteral("李娜"), QColor(240, 240, 240),
        [](int index, int, qint64, qint64) { return index < 3; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(records("P1"), 3);
    EXPECT_EQ(records("P3"), 0);
    EXPECT_EQ(records("P4"), 0);
    EXPECT_EQ(flag("P3"), 0);
}

VORN_ON_EVERY_ENGINE(PictureFolderTest);

} // namespace
