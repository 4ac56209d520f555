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
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Fixture: two products in one category, a local store folder with YP, a session whose file server
// is that folder, and a picture cache under its own temporary folder.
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
    // The window is built over the test connection, so it is destroyed before the base tears the
    // connection down.
    void TearDown() override
    {
        window.reset();
        DatabaseTest::TearDown();
    }
    // Points the window at an FTP server: the address goes into the session, the login and CA file
    // into the settings.
    void useFtp(const FtpServerInfo &server)
    {
        context.session.fileServerAddress = server.address;
        context.settings.fileStoreUser = server.user;
        context.settings.fileStorePassword = server.password;
        context.settings.fileStoreCaFile = server.caFile;
    }
    // Opens the archive window, finds C1 in the category tree and double-clicks it to load its
    // products. An ASSERT here returns only from this helper; the calling test goes on.
    void openWindow()
    {
        window = std::make_unique<TfrmCPManage>(nullptr, context.over(&connection()));
        window->show();
        ASSERT_TRUE(window->categories()->locate(u"CPID", QStringLiteral("C1")));
        window->cxDBTreeList1DblClick();
        ASSERT_EQ(window->products()->recordCount(), 2);
    }
    // The window on product P1, whose one picture A1024-1.jpg lies on the store.
    void openOnOnePicture()
    {
        // The file is written to the store and recorded with a red thumbnail, so both a tile and a
        // fetch work.
        writePicture(store.filePath(QStringLiteral("YP/A1024-1.jpg")), 320, 240);
        addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                         QStringLiteral("A1024"), QStringLiteral("A1024-1.jpg"),
                         thumbnail(Qt::red));
        openWindow();
        clickProduct(QStringLiteral("P1"));
    }

    // Locates the row, then clicks its CYNo cell at that row number. The strip test shows that
    // only the click, not locate, rebuilds the strip.
    void clickProduct(const QString &id)
    {
        ASSERT_TRUE(window->products()->locate(u"CYID", id));
        clickCell(window->grid(), window->products()->recNo(), QStringLiteral("CYNo"));
    }
    // A 160x120 thumbnail of one colour, the size an upload stores.
    QByteArray thumbnail(const QColor &colour)
    {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(colour);
        return encodeThumbnail(image);
    }
    // Counts RETR commands in the server's log, one per file download. Returns -1 when the log
    // cannot be read, which then fails any comparison.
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
    // Declared last, so it is destroyed before the folders and recorders above even without
    // TearDown.
    std::unique_ptr<TfrmCPManage> window;
};

TEST_P(PictureWindowTest, TheDialogUploadsTheChosenFilesAndTheGridTicksTheProduct)
{
    openWindow();
    clickProduct(QStringLiteral("P1"));
    // The next open-file dialog returns these two paths.
    chooser.chooseOpen({writePicture(files.filePath(QStringLiteral("1.jpg")), 800, 600),
                        writePicture(files.filePath(QStringLiteral("2.jpg")), 600, 800)});
    bool listed = false;
    // The upload dialog is modal: this handler runs once it shows, starts the upload and checks
    // that the dialog lists both files.
    whenModalShown([&](QDialog *d) {
        auto *dialog = qobject_cast<TfrmFileUp *>(d);
        ASSERT_NE(dialog, nullptr);
        // The number field comes filled from the clicked product.
        EXPECT_EQ(dialog->Code->text(), QStringLiteral("A1024"));
        dialog->FileUpClick();
        listed = dialog->files()->recordCount() == 2;
    });
    window->ToolButton5Click();
    EXPECT_TRUE(listed);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("2个文件上传成功！")});
    // The list was fetched again and the product is focused with its tick.
    EXPECT_EQ(window->products()->fieldText(u"CYID"), QStringLiteral("P1"));
    // After the upload the list is fetched again, the same product is current, and its tick is 1.
    EXPECT_EQ(window->products()->fieldValue(u"TPFlag").toInt(), 1);
    EXPECT_TRUE(QFile::exists(store.filePath(QStringLiteral("YP/A1024-2.jpg"))));
}

TEST_P(PictureWindowTest, TheDialogsMessagesAndItsDelete)
{
    TfrmFileUp dialog(nullptr, context.over(&connection()));
    dialog.FSampleID = QStringLiteral("P1");
    dialog.show();
    dialog.FileUpClick();
    // An empty number is refused before any file is chosen.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("编号不能为空！")});

    messages.clear();
    dialog.Code->setText(QStringLiteral("A1024"));
    chooser.chooseOpen({}); // the file dialog is cancelled
    dialog.FileUpClick();
    EXPECT_TRUE(messages.texts().isEmpty());
    // A cancelled file dialog shows nothing and leaves the dialog's result at 0.
    EXPECT_EQ(dialog.result(), 0);

    chooser.chooseOpen({writeText(files.filePath(QStringLiteral("a.txt")), "text")});
    dialog.FileUpClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("图片上传失败！")});
    // A text file fails with the upload-failed headline, and the file is named in the details.
    EXPECT_TRUE(messages.details().join(u' ').contains(QStringLiteral("a.txt")));

    addPictureRecord(connection(), QStringLiteral("YP1"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-1.jpg"), thumbnail(Qt::red));
    addPictureRecord(connection(), QStringLiteral("YP2"), QStringLiteral("P1"),
                     QStringLiteral("A1024"), QStringLiteral("A1024-2.jpg"), thumbnail(Qt::red));
    execWith(connection(), QStringLiteral("update CP_YDang set TPFlag=1 where CYID='P1'"));
    // FormShow reloads the list from the two records just added.
    dialog.FormShow();
    ASSERT_EQ(dialog.files()->recordCount(), 2);
    // Each FileDelClick removes one row; the removal of the last one clears the tick.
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
    // One warning box with the connection headline, and nothing in the details gives away the
    // password.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("无法连接到文件服务器，请检查！"));
    EXPECT_EQ(messages.shown()[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(messages.details().join(u' ').contains(QStringLiteral("secret-wrong")));
    // The failed login leaves no record.
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from XD_File")).toInt(), 0);
}

TEST_P(PictureWindowTest, TheStripLeavesAGapForAPictureWithoutThumbnail)
{
    // Five records: red, none, blue, damaged, green.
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
    // locate only moves the current row, so the strip stays empty.
    EXPECT_TRUE(window->thumbTiles().isEmpty());
    clickProduct(QStringLiteral("P1"));
    const QList<TfrmSLT *> &tiles = window->thumbTiles();
    // Five slots: the record without a thumbnail is a null entry, and the damaged one is a tile
    // with an empty picture.
    ASSERT_EQ(tiles.size(), 5);
    ASSERT_NE(tiles[0], nullptr);
    EXPECT_EQ(tiles[1], nullptr);
    ASSERT_NE(tiles[2], nullptr);
    ASSERT_NE(tiles[3], nullptr);
    ASSERT_NE(tiles[4], nullptr);
    // Slots are 165 wide and the null slot keeps its place: slot 2 sits at 2 × 165 = 330 and slot
    // 4 at 660.
    EXPECT_EQ(tiles[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(tiles[2]->pos(), QPoint(330, 0));
    EXPECT_EQ(tiles[4]->pos(), QPoint(660, 0));
    EXPECT_EQ(tiles[0]->size(), QSize(161, 138));
    EXPECT_EQ(tiles[2]->FFileName, QStringLiteral("A1024-3.jpg"));
    EXPECT_EQ(tiles[2]->caption()->text(), QStringLiteral("A1024-3.jpg"));
    // Pixel 80,60 is the centre of a 160x120 thumbnail.
    const QColor shown = tiles[2]->image()->grab().toImage().pixelColor(80, 60);
    EXPECT_GT(shown.blue(), 200) << "the blue thumbnail is shown";
    EXPECT_LT(shown.red(), 50);
    EXPECT_TRUE(tiles[3]->image()->picture().isNull());
    // A damaged thumbnail raises no message.
    EXPECT_TRUE(messages.texts().isEmpty());

    // Another product without pictures empties the strip.
    clickProduct(QStringLiteral("P2"));
    // P2 has no records in this test.
    EXPECT_TRUE(window->thumbTiles().isEmpty());
}

TEST_P(PictureWindowTest, EachClickedProductShowsItsOwnPicturesInTheTilesOfTheLast)
{
    // P2 gets five thumbnails of distinct colours; P1 keeps the mixed five of the strip test.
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
    // The canvas holds the tiles; it is found by object name.
    auto *canvas = window->findChild<QWidget *>(QStringLiteral("ThumbnailCanvas"));
    ASSERT_NE(canvas, nullptr);

    // What each slot shows: a colour, no tile (a record without thumbnail) or an empty tile
    // (a thumbnail that does not decode). Going from five pictures to four and back, the
    // tiles of one product take the next one's pictures: none may keep the last product's
    // picture, and none of the last product's tiles may stay on show.
    struct Slot
    {
        const char *name;
        // A default colour is invalid and means an empty tile; tile false means the slot has no
        // tile at all.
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
            // Every shown tile sits at 165 × its slot, with the null slot of P1 still taking
            // space.
            EXPECT_EQ(tiles[i]->pos(), QPoint(165 * i, 0));
            EXPECT_EQ(tiles[i]->caption()->text(), QString::fromLatin1(slot.name));
            const QColor shown = tiles[i]->image()->grab().toImage().pixelColor(80, 60);
            // For an empty tile the expected colour is the image widget's window background.
            const QColor expected = slot.colour.isValid()
                                        ? slot.colour
                                        : tiles[i]->image()->palette().color(QPalette::Window);
            // Thumbnails are encoded and decoded, so colours are compared within 24 per channel
            // instead of exactly.
            EXPECT_TRUE(qAbs(shown.red() - expected.red()) <= 24 &&
                        qAbs(shown.green() - expected.green()) <= 24 &&
                        qAbs(shown.blue() - expected.blue()) <= 24)
                << qPrintable(shown.name()) << " instead of " << qPrintable(expected.name());
            // A tile shows a picture exactly when its slot has a colour.
            EXPECT_EQ(tiles[i]->image()->picture().isNull(), !slot.colour.isValid());
        }
        // Counting visible tiles on the canvas itself catches a tile of the previous product that
        // is still on show.
        int shownOnCanvas = 0;
        for (TfrmSLT *tile : canvas->findChildren<TfrmSLT *>())
            shownOnCanvas += tile->isHidden() ? 0 : 1;
        EXPECT_EQ(shownOnCanvas, onShow);
        // The canvas is 165 per slot, 825 for both products' five slots.
        EXPECT_EQ(canvas->width(), 165 * int(tiles.size()));
    }
    // Five tiles in all after four clicks: tiles are reused, not created anew.
    EXPECT_EQ(canvas->findChildren<TfrmSLT *>().size(), 5) << "tiles are kept, not made anew";
}

// The file server dies while the second of three pictures travels: the headline says that two
// failed, not only the details, and the server keeps nothing under the second one's name.
TEST_P(PictureWindowTest, AnUploadCutShortSaysSoInItsHeadline)
{
    FtpTestServer own;
    ASSERT_TRUE(own.started()) << own.error().toStdString();
    useFtp(own.info());
    openWindow();
    clickProduct(QStringLiteral("P1"));
    chooser.chooseOpen({writePicture(files.filePath(QStringLiteral("1.jpg")), 800, 600),
                        largePicture(files.filePath(QStringLiteral("2.jpg")), 32),
                        writePicture(files.filePath(QStringLiteral("3.jpg")), 600, 800)});
    bool killed = false;
    whenModalShown([&](QDialog *d) {
        auto *dialog = qobject_cast<TfrmFileUp *>(d);
        ASSERT_NE(dialog, nullptr);
        // The dialog lets events through while a file travels; this watches its progress.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *bar = dialog->findChild<QProgressDialog *>(QStringLiteral("UploadProgress"));
            // Progress values strictly between 110 and 190 are taken as the second file in
            // transit, neither at its start nor at its end.
            if (!killed && bar && bar->value() > 110 && bar->value() < 190) {
                own.kill();
                killed = true;
            }
        });
        watch.start(0);
        // The timer lives in this handler, so it stops once the upload returns.
        dialog->FileUpClick();
    });
    window->ToolButton5Click();
    ASSERT_TRUE(killed) << "the server was not stopped during the second file";
    // The headline counts one stored and two failed, not only the details.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("1个文件上传成功，2个文件上传失败！")});
    const QString detail = messages.last().detail;
    // The details open with the list header and name 2.jpg first, then 3.jpg.
    EXPECT_TRUE(detail.startsWith(QStringLiteral("未上传的文件：\n2.jpg: ")))
        << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("\n3.jpg: "))) << detail.toStdString();
    const QDir yp(own.info().root + QStringLiteral("/YP"));
    // Only the first file's final name exists on the server.
    EXPECT_TRUE(yp.exists(QStringLiteral("A1024-1.jpg")));
    EXPECT_FALSE(yp.exists(QStringLiteral("A1024-2.jpg")));
    EXPECT_FALSE(yp.exists(QStringLiteral("A1024-3.jpg")));
}

TEST_P(PictureWindowTest, ADoubleClickFetchesOnceAndCloseRemovesTheCache)
{
    const FtpServerInfo server = sharedFtpServer(false);
    if (!server.isValid())
        GTEST_SKIP() << "no FTP test server (scripts/test starts one)";
    useFtp(server);
    // The current time in milliseconds gives each run a name of its own on the shared server, so
    // the first fetch cannot hit the cache.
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
    // Two double-clicks make one RETR: the second is served from the cache.
    EXPECT_EQ(retrievals(server), before + 1);
    const PictureCache pictureCache(context.settings.pictureCache);
    const QString cached = pictureCache.localPath(name);
    // Both clicks open the same cached copy.
    EXPECT_EQ(shell.opened, (QStringList{cached, cached}));
    EXPECT_EQ(fileBytes(cached), fileBytes(server.root + QStringLiteral("/YP/") + name));

    window->TBCloseClick();
    // Closing the window deletes the cache folder.
    EXPECT_FALSE(QDir(pictureCache.folder()).exists());
    openWindow();
    clickProduct(QStringLiteral("P1"));
    window->thumbTiles()[0]->cxImage1DblClick();
    // After reopening, the picture is downloaded again.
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
    const QDir cacheDir(PictureCache(context.settings.pictureCache).folder());
    // A failed download leaves no partial file in the cache folder.
    EXPECT_TRUE(cacheDir.entryList(QDir::Files).isEmpty()) << "no half file";

    // The hidden download: nothing recorded for the number.
    messages.clear();
    // P2 has no pictures, so ToolButton6Click reports that none was uploaded.
    clickProduct(QStringLiteral("P2"));
    window->ToolButton6Click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("样品图片未上传！")});
}

TEST_P(PictureWindowTest, ACacheSetToAFolderOfTheUsersKeepsTheirFilesWhenClosed)
{
    // The user points the cache at a folder of their own documents.
    QTemporaryDir home;
    // A folder with the user's own documents, one of them in a subfolder.
    const QString own = home.filePath(QStringLiteral("报价单"));
    QDir().mkpath(own + QStringLiteral("/2025"));
    writeText(own + QStringLiteral("/合同.docx"), "contract");
    writeText(own + QStringLiteral("/2025/旧合同.docx"), "old contract");
    context.settings.pictureCache = own;

    openOnOnePicture();
    ASSERT_EQ(window->thumbTiles().size(), 1);
    window->thumbTiles()[0]->cxImage1DblClick();
    ASSERT_EQ(shell.opened.size(), 1);
    const QString cached = shell.opened[0];
    EXPECT_EQ(fileBytes(cached), fileBytes(store.filePath(QStringLiteral("YP/A1024-1.jpg"))));
    // The cached file lies in a subfolder below the configured folder, never directly in it.
    EXPECT_NE(QFileInfo(cached).absolutePath(), QFileInfo(own).absoluteFilePath())
        << "the pictures go into a folder of the module's own";
    EXPECT_TRUE(QFileInfo(cached).absolutePath().startsWith(QFileInfo(own).absoluteFilePath()));

    // Closing removes the fetched picture and the module's subfolder but leaves every file of the
    // user's.
    window->TBCloseClick();
    EXPECT_FALSE(QFile::exists(cached));
    EXPECT_EQ(fileBytes(own + QStringLiteral("/合同.docx")), "contract");
    EXPECT_EQ(fileBytes(own + QStringLiteral("/2025/旧合同.docx")), "old contract");
    EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("2025"), QStringLiteral("合同.docx")}))
        << "nothing of the module's is left behind";
}

TEST_P(PictureWindowTest, APictureNoProgramOpensSaysWhereItLiesAndOffersItsFolder)
{
    openOnOnePicture();
    ASSERT_EQ(window->thumbTiles().size(), 1);
    const PictureCache pictureCache(context.settings.pictureCache);
    const QString cached = pictureCache.localPath(QStringLiteral("A1024-1.jpg"));
    const QString folder = pictureCache.folder();
    // Told when no program opens the picture: where it was saved, that it is deleted on close, and
    // a question whether to open its folder.
    const QString told =
        QStringLiteral("无法打开图片：本机没有设置打开图片的程序。\n图片已保存在：%1"
                       "（关闭窗口时删除）\n是否打开图片所在的文件夹？")
            .arg(cached);

    const struct
    {
        const char *what;
        MsgAnswer answer;
        bool folderOpens;
        QStringList opened;
        QStringList texts;
    } cases[] = {
        {"the folder is opened", MsgAnswer::Yes, true, {folder}, {told}},
        {"declined", MsgAnswer::No, true, {}, {told}},
        {"nothing opens folders either",
         MsgAnswer::Yes,
         false,
         {},
         {told, QStringLiteral("无法打开文件夹：") + folder}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cached picture never opens; in the third case the folder cannot be opened either.
        shell.unopenable = c.folderOpens ? QStringList{cached} : QStringList{cached, folder};
        shell.opened.clear();
        messages.clear();
        // The answer is queued before the double-click that asks the question.
        messages.answerNext(c.answer);
        window->thumbTiles()[0]->cxImage1DblClick();
        EXPECT_EQ(messages.texts(), c.texts);
        ASSERT_FALSE(messages.shown().isEmpty());
        // The first box always asks Yes or No.
        EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(shell.opened, c.opened);
        // Whatever the answer, the picture stays in the cache.
        EXPECT_EQ(fileBytes(cached), fileBytes(store.filePath(QStringLiteral("YP/A1024-1.jpg"))))
            << "the picture is in the folder offered";
    }
}

TEST(PictureCacheTest, RemovingTakesOnlyThePicturesItFetched)
{
    QTemporaryDir store;
    QTemporaryDir dir;
    QDir(store.path()).mkpath(QStringLiteral("YP"));
    // Two store files, each containing its own name.
    for (const char *name : {"A1-1.jpg", "A1-2.jpg"})
        writeText(store.filePath(QStringLiteral("YP/") + QLatin1String(name)), name);
    FileStoreSettings local;
    local.address = store.path();

    PictureCache cache(dir.path());
    ASSERT_EQ(cache.fetch(local, QStringLiteral("A1-1.jpg")).status,
              PictureCache::Status::Downloaded);
    const QDir folder(cache.folder());
    // A download cut short, a file the user dropped in, and one of the user's own named like a
    // picture the module never fetched.
    writeText(folder.filePath(QStringLiteral("A1-2.jpg.Ab3xYz.part")), "half");
    ASSERT_EQ(cache.fetch(local, QStringLiteral("A1-2.jpg")).status,
              PictureCache::Status::Downloaded);
    writeText(folder.filePath(QStringLiteral("笔记.txt")), "mine");
    // A user's file, and one named like a picture the module never fetched.
    writeText(folder.filePath(QStringLiteral("A1-3.jpg")), "mine too");
    // Another instance (the other window, a second login) finds what the first fetched.
    EXPECT_EQ(PictureCache(dir.path()).fetch(local, QStringLiteral("A1-1.jpg")).status,
              PictureCache::Status::Cached);

    // remove takes the two fetched pictures and the .part file but keeps the user's two files, so
    // the folder stays.
    EXPECT_TRUE(cache.remove());
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("A1-3.jpg"), QStringLiteral("笔记.txt")}));
    // Once the module's list is gone, a second remove refuses.
    EXPECT_FALSE(cache.remove()) << "a folder without the module's list is not the module's";

    // Emptied of all but what it fetched, the module's folder goes; the configured one stays.
    QFile::remove(folder.filePath(QStringLiteral("A1-3.jpg")));
    QFile::remove(folder.filePath(QStringLiteral("笔记.txt")));
    ASSERT_EQ(cache.fetch(local, QStringLiteral("A1-1.jpg")).status,
              PictureCache::Status::Downloaded);
    // With only fetched files inside, the module's folder is removed while the configured folder
    // stays.
    EXPECT_TRUE(cache.remove());
    EXPECT_FALSE(folder.exists());
    EXPECT_TRUE(QDir(dir.path()).exists());
}

TEST(PictureCacheTest, OnlyTheModulesOwnFolderIsRemoved)
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(foreign);
    writeText(foreign + QStringLiteral("/keep.jpg"), "x");
    // A folder the module never made is not removed, and its file stays.
    EXPECT_FALSE(PictureCache(foreign).remove());
    EXPECT_TRUE(QFile::exists(foreign + QStringLiteral("/keep.jpg")));

    const PictureCache cache(dir.filePath(QStringLiteral("cache")));
    // A name with a parent step, a slash, ".." or nothing gives an empty path, so no fetch can
    // reach outside the cache folder.
    for (const char *bad : {"../x.jpg", "a/b.jpg", "..", ""})
        EXPECT_TRUE(cache.localPath(QString::fromLatin1(bad)).isEmpty()) << bad;
}

// Runs each TEST_P of the fixture on every engine.
VORN_ON_EVERY_ENGINE(PictureWindowTest);

} // namespace
