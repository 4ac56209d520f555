// The pictures in the archive window, through its real widgets on every engine: the upload
// dialog, the strip of thumbnails under the grid, and the full-size picture fetched once into
// the cache and opened.
#include "FtpTestServer.h"
#include "GridDriver.h"
#include "PictureFixtures.h"
#include "TestContext.h"
#include "TestDatabase.h"
#include "UiStandIns.h"
#include "archive/PictureCache.h"
#include "archive/TfrmCPManage.h"
#include "archive/TfrmFileUp.h"
#include "archive/TfrmSLT.h"
#include "common/WorkingDataset.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataTree.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class PictureWindowTest : public DatabaseTest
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
        addProduct(connection(), QStringLiteral("P2"), QStringLiteral("C1"),
                   QStringLiteral("B2048"));
        QDir(store.path()).mkpath(QStringLiteral("YP"));
        context.session.fileServerAddress = store.path();
        context.session.operatorName = QStringLiteral("张三");
        context.settings.pictureCache = cache.filePath(QStringLiteral("pictures"));
    }
    void TearDown() override
    {
        window.reset();
        DatabaseTest::TearDown();
    }
    void useFtp(const FtpServerInfo &server)
    {
        context.session.fileServerAddress = server.address;
        context.settings.fileStoreUser = server.user;
        context.settings.fileStorePassword = server.password;
        context.settings.fileStoreCaFile = server.caFile;
    }
    void openWindow()
    {
        window = std::make_unique<TfrmCPManage>(nullptr, context.over(&connection()));
        window->show();
        ASSERT_TRUE(window->categories()->locate(u"CPID", QStringLiteral("C1")));
        window->cxDBTreeList1DblClick();
        ASSERT_EQ(window->products()->recordCount(), 2);
    }
    void clickProduct(const QString &id)
    {
        ASSERT_TRUE(window->products()->locate(u"CYID", id));
        clickCell(window->grid(), window->products()->recNo(), QStringLiteral("CYNo"));
    }
    QByteArray thumbnail(const QColor &colour)
    {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(colour);
        return encodeThumbnail(image);
    }
    int retrievals(const FtpServerInfo &server)
    {
        QFile log(server.logFile());
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        return int(log.readAll().count("RETR "));
    }

    TestContext context;
    QTemporaryDir store;
    QTemporaryDir cache;
    QTemporaryDir files;
    MessageRecorder messages;
    FileChooser chooser;
    ShellRecorder shell;
    std::unique_ptr<TfrmCPManage> window;
};

TEST_P(PictureWindowTest, TheDialogUploadsTheChosenFilesAndTheGridTicksTheProduct)
{
    openWindow();
    clickProduct(QStringLiteral("P1"));
    chooser.chooseOpen({writePicture(files.filePath(QStringLiteral("1.jpg")), 800, 600),
                        writePicture(files.filePath(QStringLiteral("2.jpg")), 600, 800)});
    bool listed = false;
    whenModalShown([&](QDialog *d) {
        auto *dialog = qobject_cast<TfrmFileUp *>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Code->text(), QStringLiteral("A1024"));
        dialog->FileUpClick();
        listed = dialog->files()->recordCount() == 2;
    });
    window->ToolButton5Click();
    EXPECT_TRUE(listed);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("2个文件上传成功！")});
    // The list was fetched again and the product is focused with its tick.
    EXPECT_EQ(window->products()->fieldText(u"CYID"), QStringLiteral("P1"));
    EXPECT_EQ(window->products()->fieldValue(u"TPFlag").toInt(), 1);
    EXPECT_TRUE(QFile::exists(store.filePath(QStringLiteral("YP/A1024-2.jpg"))));
}

TEST_P(PictureWindowTest, TheDialogsMessagesAndItsDelete)
{
    TfrmFileUp dialog(nullptr, context.over(&connection()));
    dialog.FSampleID = QStringLiteral("P1");
    dialog.show();
    dialog.FileUpClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("编号不能为空！")});

    messages.clear();
    dialog.Code->setText(QStringLiteral("A1024"));
    chooser.chooseOpen({}); // the file dialog is cancelled
    dialog.FileUpClick();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(dialog.result(), 0);

    chooser.chooseOpen({writeText(files.filePath(QStringLiteral("a.txt")), "text")});
    dialog.FileUpClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("图片上传失败！")});
    EXPECT_TRUE(messages.details().join(u' ').contains(QStringLiteral("a.txt")));

    addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-1.jpg"), thumbnail(Qt::red));
    addPictureRecord(connection(), QStringLiteral("YP2"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-2.jpg"), thumbnail(Qt::red));
    execWith(connection(), QStringLiteral("update CP_YDang set TPFlag=1 where CYID='P1'"));
    dialog.FormShow();
    ASSERT_EQ(dialog.files()->recordCount(), 2);
    dialog.FileDelClick();
    EXPECT_EQ(dialog.files()->recordCount(), 1);
    dialog.FileDelClick();
    EXPECT_EQ(dialog.files()->recordCount(), 0);
    EXPECT_EQ(
        scalar(connection(), QStringLiteral("select TPFlag from CP_YDang where CYID='P1'")).toInt(),
        0);
}

TEST_P(PictureWindowTest, AWrongPasswordIsToldWithoutThePassword)
{
    FtpTestServer own;
    ASSERT_TRUE(own.started()) << own.error().toStdString();
    useFtp(own.info());
    context.settings.fileStorePassword = QStringLiteral("secret-wrong");
    TfrmFileUp dialog(nullptr, context.over(&connection()));
    dialog.FSampleID = QStringLiteral("P1");
    dialog.Code->setText(QStringLiteral("A1024"));
    chooser.chooseOpen({writePicture(files.filePath(QStringLiteral("1.jpg")), 80, 60)});
    dialog.FileUpClick();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("无法连接到文件服务器，请检查！"));
    EXPECT_EQ(messages.shown()[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(messages.details().join(u' ').contains(QStringLiteral("secret-wrong")));
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from XD_File")).toInt(), 0);
}

TEST_P(PictureWindowTest, TheStripLeavesAGapForAPictureWithoutThumbnail)
{
    addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-1.jpg"), thumbnail(Qt::red));
    addPictureRecord(connection(), QStringLiteral("YP2"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-2.jpg"), {});
    addPictureRecord(connection(), QStringLiteral("YP3"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-3.jpg"), thumbnail(Qt::blue));
    // A damaged thumbnail shows as an empty tile; the strip goes on after it.
    addPictureRecord(connection(), QStringLiteral("YP4"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-4.jpg"), "not a jpeg");
    addPictureRecord(connection(), QStringLiteral("YP5"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-5.jpg"), thumbnail(Qt::green));
    openWindow();

    // Moving through the rows does not rebuild the strip; a click does.
    window->products()->locate(u"CYID", QStringLiteral("P1"));
    EXPECT_TRUE(window->thumbTiles().isEmpty());
    clickProduct(QStringLiteral("P1"));
    const QList<TfrmSLT *> &tiles = window->thumbTiles();
    ASSERT_EQ(tiles.size(), 5);
    ASSERT_NE(tiles[0], nullptr);
    EXPECT_EQ(tiles[1], nullptr);
    ASSERT_NE(tiles[2], nullptr);
    ASSERT_NE(tiles[3], nullptr);
    ASSERT_NE(tiles[4], nullptr);
    EXPECT_EQ(tiles[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(tiles[2]->pos(), QPoint(330, 0));
    EXPECT_EQ(tiles[4]->pos(), QPoint(660, 0));
    EXPECT_EQ(tiles[0]->size(), QSize(161, 138));
    EXPECT_EQ(tiles[2]->FFileName, QStringLiteral("A1024-3.jpg"));
    EXPECT_EQ(tiles[2]->caption()->text(), QStringLiteral("A1024-3.jpg"));
    const QColor shown = tiles[2]->image()->grab().toImage().pixelColor(80, 60);
    EXPECT_GT(shown.blue(), 200) << "the blue thumbnail is shown";
    EXPECT_LT(shown.red(), 50);
    EXPECT_TRUE(tiles[3]->image()->picture().isNull());
    EXPECT_TRUE(messages.texts().isEmpty());

    // Another product without pictures empties the strip.
    clickProduct(QStringLiteral("P2"));
    EXPECT_TRUE(window->thumbTiles().isEmpty());
}

TEST_P(PictureWindowTest, EachClickedProductShowsItsOwnPicturesInTheTilesOfTheLast)
{
    const QColor second[] = {Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray, Qt::white};
    for (int i = 0; i < 5; ++i)
        addPictureRecord(connection(), QStringLiteral("YQ%1").arg(i + 1), QStringLiteral("P2"),
                         QStringLiteral("B2048"), QStringLiteral("B2048-%1.jpg").arg(i + 1),
                         thumbnail(second[i]));
    addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-1.jpg"), thumbnail(Qt::red));
    addPictureRecord(connection(), QStringLiteral("YP2"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-2.jpg"), {});
    addPictureRecord(connection(), QStringLiteral("YP3"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-3.jpg"), "not a jpeg");
    addPictureRecord(connection(), QStringLiteral("YP4"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-4.jpg"), thumbnail(Qt::blue));
    addPictureRecord(connection(), QStringLiteral("YP5"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-5.jpg"), thumbnail(Qt::green));
    openWindow();
    auto *canvas = window->findChild<QWidget *>(QStringLiteral("ThumbnailCanvas"));
    ASSERT_NE(canvas, nullptr);

    // What each slot shows: a colour, no tile (a record without thumbnail) or an empty tile
    // (a thumbnail that does not decode). Going from five pictures to four and back, the
    // tiles of one product take the next one's pictures: none may keep the last product's
    // picture, and none of the last product's tiles may stay on show.
    struct Slot
    {
        const char *name;
        QColor colour; // invalid: an empty tile
        bool tile = true;
    };
    const QList<Slot> ofSecond = {{"B2048-1.jpg", Qt::yellow},
                                  {"B2048-2.jpg", Qt::cyan},
                                  {"B2048-3.jpg", Qt::magenta},
                                  {"B2048-4.jpg", Qt::gray},
                                  {"B2048-5.jpg", Qt::white}};
    const QList<Slot> ofFirst = {{"A1024-1.jpg", Qt::red},
                                 {"", {}, false},
                                 {"A1024-3.jpg", {}},
                                 {"A1024-4.jpg", Qt::blue},
                                 {"A1024-5.jpg", Qt::green}};
    const struct
    {
        const char *product;
        const QList<Slot> &shows;
    } clicks[] = {{"P2", ofSecond}, {"P1", ofFirst}, {"P2", ofSecond}, {"P1", ofFirst}};
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.product);
        clickProduct(QString::fromLatin1(click.product));
        const QList<TfrmSLT *> &tiles = window->thumbTiles();
        ASSERT_EQ(tiles.size(), click.shows.size());
        int onShow = 0;
        for (int i = 0; i < tiles.size(); ++i) {
            SCOPED_TRACE(i);
            const Slot &slot = click.shows[i];
            if (!slot.tile) {
                EXPECT_EQ(tiles[i], nullptr);
                continue;
            }
            ASSERT_NE(tiles[i], nullptr);
            ++onShow;
            EXPECT_FALSE(tiles[i]->isHidden());
            EXPECT_EQ(tiles[i]->pos(), QPoint(165 * i, 0));
            EXPECT_EQ(tiles[i]->caption()->text(), QString::fromLatin1(slot.name));
            const QColor shown = tiles[i]->image()->grab().toImage().pixelColor(80, 60);
            const QColor expected = slot.colour.isValid()
                                        ? slot.colour
                                        : tiles[i]->image()->palette().color(QPalette::Window);
            EXPECT_TRUE(qAbs(shown.red() - expected.red()) <= 24 &&
                        qAbs(shown.green() - expected.green()) <= 24 &&
                        qAbs(shown.blue() - expected.blue()) <= 24)
                << qPrintable(shown.name()) << " instead of " << qPrintable(expected.name());
            EXPECT_EQ(tiles[i]->image()->picture().isNull(), !slot.colour.isValid());
        }
        int shownOnCanvas = 0;
        for (TfrmSLT *tile : canvas->findChildren<TfrmSLT *>())
            shownOnCanvas += tile->isHidden() ? 0 : 1;
        EXPECT_EQ(shownOnCanvas, onShow);
        EXPECT_EQ(canvas->width(), 165 * int(tiles.size()));
    }
    EXPECT_EQ(canvas->findChildren<TfrmSLT *>().size(), 5) << "tiles are kept, not made anew";
}

TEST_P(PictureWindowTest, ADoubleClickFetchesOnceAndCloseRemovesTheCache)
{
    const FtpServerInfo server = sharedFtpServer(false);
    if (!server.isValid())
        GTEST_SKIP() << "no FTP test server (scripts/test starts one)";
    useFtp(server);
    const QString name = QStringLiteral("A1024-%1.jpg").arg(QDateTime::currentMSecsSinceEpoch());
    QDir(server.root).mkpath(QStringLiteral("YP"));
    writePicture(server.root + QStringLiteral("/YP/") + name, 320, 240);
    addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), name, thumbnail(Qt::red));
    openWindow();
    clickProduct(QStringLiteral("P1"));
    ASSERT_EQ(window->thumbTiles().size(), 1);

    const int before = retrievals(server);
    window->thumbTiles()[0]->cxImage1DblClick();
    window->thumbTiles()[0]->cxImage1DblClick();
    EXPECT_EQ(retrievals(server), before + 1);
    const QString cached = context.settings.pictureCache + QLatin1Char('/') + name;
    EXPECT_EQ(shell.opened, (QStringList{cached, cached}));
    EXPECT_EQ(fileBytes(cached), fileBytes(server.root + QStringLiteral("/YP/") + name));

    window->TBCloseClick();
    EXPECT_FALSE(QDir(context.settings.pictureCache).exists());
    openWindow();
    clickProduct(QStringLiteral("P1"));
    window->thumbTiles()[0]->cxImage1DblClick();
    EXPECT_EQ(retrievals(server), before + 2);
}

TEST_P(PictureWindowTest, AFailedFetchLeavesNothingInTheCacheAndSaysSo)
{
    addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-1.jpg"), thumbnail(Qt::red));
    openWindow();
    clickProduct(QStringLiteral("P1"));
    // The record is there but the file is not on the store.
    window->thumbTiles()[0]->cxImage1DblClick();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("图片下载失败")));
    EXPECT_TRUE(shell.opened.isEmpty());
    const QDir cacheDir(context.settings.pictureCache);
    EXPECT_TRUE(cacheDir.entryList(QDir::Files).isEmpty()) << "no half file";

    // The hidden download: nothing recorded for the number.
    messages.clear();
    clickProduct(QStringLiteral("P2"));
    window->ToolButton6Click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("样品图片未上传！")});
}

TEST(PictureCacheTest, OnlyTheModulesOwnFolderIsRemoved)
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(foreign);
    writeText(foreign + QStringLiteral("/keep.jpg"), "x");
    EXPECT_FALSE(PictureCache(foreign).remove());
    EXPECT_TRUE(QFile::exists(foreign + QStringLiteral("/keep.jpg")));

    const PictureCache cache(dir.filePath(QStringLiteral("cache")));
    for (const char *bad : {"../x.jpg", "a/b.jpg", "..", ""})
        EXPECT_TRUE(cache.localPath(QString::fromLatin1(bad)).isEmpty()) << bad;
}

VORN_ON_EVERY_ENGINE(PictureWindowTest);

} // namespace
