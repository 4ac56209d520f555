// Picture numbers and names, and the picture records of a product on every engine.
#include "archive/PictureStore.h"
#include "DbTestHelpers.h"
#include "TestDatabase.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// One row of the picture-number table: a stored file name, the product number it is read against,
// and the number pictureNumber must return, with 0 where the name gives none.
struct NumberCase
{
    const char *fileName;
    const char *productNumber;
    int number;
};

TEST(PictureNumbers, AreReadAfterTheProductNumberUpToTheNextFullStop)
{
    // Worked cases: in "A1024-12.b.jpg" the digits after "A1024-" run up to the first full stop
    // and give 12. "A1-.jpg" and "A1-x.jpg" have no digits there, and "photo.jpg" lacks the
    // prefix, so all three give 0. Where the product number does not start the name, as with
    // "X-12.5-3.jpg" against "Y", the expected 12 is the largest group of digits, so the next
    // number is never below one already in use.
    const NumberCase cases[] = {
        {"A1024-3.JPG", "A1024", 3},     {"A1024-12.b.jpg", "A1024", 12},
        {"A1024-100.jpg", "A1024", 100}, // past 99 the number is still whole
        {"A.1-2.jpg", "A.1", 2},         // a full stop in the product number
        {"A-5-3.jpg", "A-5", 3},         // a dash in the product number
        {"a1024-4.jpg", "A1024", 4},     // the server may have changed the case
        {"OLD7-7.jpg", "NEW7", 7},       // the product was renumbered since
        {"X-12.5-3.jpg", "Y", 12},       // renumbered: the largest group, never too low
        {"photo.jpg", "A1", 0},          {"A1-.jpg", "A1", 0},
        {"A1-x.jpg", "A1", 0},
    };
    // The file name is streamed into the failure message because every row shares this one
    // assertion.
    for (const NumberCase &c : cases)
        EXPECT_EQ(PictureStore::pictureNumber(QString::fromUtf8(c.fileName),
                                              QString::fromUtf8(c.productNumber)),
                  c.number)
            << c.fileName;
}

TEST(PictureNames, KeepThePartOfTheChosenNameAfterItsFirstFullStop)
{
    // number is the product number, n the picture number, chosen the file the user picked and name
    // the stored name expected. The third row shows spaces around the number being dropped.
    struct Case
    {
        const char *number;
        int n;
        const char *chosen;
        const char *name;
    } cases[] = {
        {"A1024", 3, "IMG_0001.JPG", "A1024-3.JPG"},
        {"A1024", 1, "a.b.jpg", "A1024-1.b.jpg"},
        {" A1024 ", 2, "README", "A1024-2.README"},
        {"A.1", 2, "布样.png", "A.1-2.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PictureStore::pictureFileName(QString::fromUtf8(c.number), c.n,
                                                QString::fromUtf8(c.chosen)),
                  QString::fromUtf8(c.name));
}

// Fixture on each engine: one category holding P1 numbered A1024 and P2 numbered A.1, whose full
// stop tests the number parsing, plus a PictureStore over the test connection.
class PictureStoreTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skipped engine returns here, so no rows are inserted for it.
        if (IsSkipped())
            return;
        addCategory(connection(), QStringLiteral("C1"), QStringLiteral("-1"), 0,
                    QStringLiteral("面料"));
        addProduct(connection(), QStringLiteral("P1"), QStringLiteral("C1"),
                   QStringLiteral("A1024"));
        addProduct(connection(), QStringLiteral("P2"), QStringLiteral("C1"), QStringLiteral("A.1"));
        // Made once the rows exist. The store gets a pointer to the fixture's connection, so it
        // relies on the fixture living at least as long.
        store = std::make_unique<PictureStore>(&connection());
    }
    // Writes one picture the way both tables hold it: an XD_File row with product key, number,
    // name and type (YP unless given), and a TP_File row with the same id tied to the product.
    void addFile(const QString &id, const QString &product, const QString &number,
                 const QString &name, const QString &type = QStringLiteral("YP"))
    {
        execWith(connection(),
                 QStringLiteral("insert into XD_File (XFID, CYID, CYNO, FileName, FileType) "
                                "values (?, ?, ?, ?, ?)"),
                 {id, product, number, name, type});
        execWith(connection(),
                 QStringLiteral("insert into TP_File (TFID, WBID, TFType) values (?, ?, '样品')"),
                 {id, product});
    }
    // TPFlag of the product's CP_YDang row: the tick that the product has pictures.
    int flag(const QString &product)
    {
        return scalar(connection(), QStringLiteral("select TPFlag from CP_YDang where CYID=?"),
                      {product})
            .toInt();
    }
    std::unique_ptr<PictureStore> store;
};

TEST_P(PictureStoreTest, TheNextNumberFollowsTheLargestOfAllTheProductsRecords)
{
    // With no records the first number is 1.
    EXPECT_EQ(store->nextPictureNumber(QStringLiteral("P1")), 1);
    addFile(QStringLiteral("YP1"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-1.jpg"));
    addFile(QStringLiteral("YP2"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-2.JPG"));
    // Records 1 and 2 give 3; the upper-case ".JPG" does not affect the count.
    EXPECT_EQ(store->nextPictureNumber(QStringLiteral("P1")), 3);
    // Records of another type count too: their names are in the same folder.
    addFile(QStringLiteral("YP3"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-99.pdf"), QStringLiteral("DOC"));
    // A DOC record numbered 99 raises the next number to 100, so the file type does not filter the
    // records counted.
    EXPECT_EQ(store->nextPictureNumber(QStringLiteral("P1")), 100);
    addFile(QStringLiteral("YP4"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-100.jpg"));
    // 100 is read as a whole number, so the next is 101.
    EXPECT_EQ(store->nextPictureNumber(QStringLiteral("P1")), 101);

    addFile(QStringLiteral("YP5"), QStringLiteral("P2"), QStringLiteral("A.1"),
            QStringLiteral("A.1-1.jpg"));
    // Only P2's own record counts, so P1's 100 does not carry over and P2 gets 2.
    EXPECT_EQ(store->nextPictureNumber(QStringLiteral("P2")), 2);
}

TEST_P(PictureStoreTest, DeletingAPictureKeepsTheFlagUntilTheLastOneGoes)
{
    addFile(QStringLiteral("YP1"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-1.jpg"));
    addFile(QStringLiteral("YP2"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-2.jpg"));
    // The tick is set by hand so the test can watch removePicture clear it.
    execWith(connection(), QStringLiteral("update CP_YDang set TPFlag=1 where CYID='P1'"));

    // The id has spaces around it and is still found. The test expects true while a picture of the
    // product remains and false once none does, with the tick following.
    EXPECT_TRUE(store->removePicture(QStringLiteral(" YP1 "), QStringLiteral("P1")));
    EXPECT_EQ(flag(QStringLiteral("P1")), 1);
    EXPECT_FALSE(store->removePicture(QStringLiteral("YP2"), QStringLiteral("P1")));
    EXPECT_EQ(flag(QStringLiteral("P1")), 0);
    // Both tables are empty afterwards: each removal takes the XD_File row and the TP_File row of
    // its id.
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from XD_File")).toInt(), 0);
    EXPECT_EQ(scalar(connection(), QStringLiteral("select count(*) from TP_File")).toInt(), 0);
}

TEST_P(PictureStoreTest, ThumbnailsComeInTheOrderOfUploadWithTheirNames)
{
    addFile(QStringLiteral("YP2"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-2.jpg"));
    // YP1 is added after YP2 yet must come first, so the list is not in insertion order.
    addFile(QStringLiteral("YP1"), QStringLiteral("P1"), QStringLiteral("A1024"),
            QStringLiteral("A1024-1.jpg"));
    addFile(QStringLiteral("YP3"), QStringLiteral("P2"), QStringLiteral("A.1"),
            QStringLiteral("A.1-1.jpg"));
    const auto thumbs = store->thumbnails(QStringLiteral("P1"));
    // P2's picture must not appear among P1's.
    ASSERT_EQ(thumbs.size(), 2);
    EXPECT_EQ(thumbs[0].pictureId, QStringLiteral("YP1"));
    EXPECT_EQ(thumbs[0].fileName, QStringLiteral("A1024-1.jpg"));
    EXPECT_EQ(thumbs[1].pictureId, QStringLiteral("YP2"));
    EXPECT_EQ(store->firstFileOfNumber(QStringLiteral("A1024")), QStringLiteral("A1024-1.jpg"));
    // A quote in the number is passed as data, and nothing matches, so the result is an empty
    // string.
    EXPECT_EQ(store->firstFileOfNumber(QStringLiteral("A'1")), QString());
}

// Runs each TEST_P of the fixture on every engine.
VORN_ON_EVERY_ENGINE(PictureStoreTest);

} // namespace
