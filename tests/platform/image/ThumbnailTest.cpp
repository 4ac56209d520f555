#include "platform/image/Thumbnail.h"
#include "ExifJpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// The classic button face, as a window would pass it.
const QColor kFace(212, 208, 200);

// A picture of four coloured quarters: red top left, green top right, blue bottom left,
// yellow bottom right.
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// Every pixel outside `drawn` has the background colour (within `tolerance`), and the middle
// of each quarter of `drawn` has that quarter's colour. A lossy encoding smears colour across
// its 16 x 16 blocks: `band` pixels next to the picture are then not looked at.
void expectQuartersDrawnIn(const QImage &thumbnail, const QRect &drawn, int tolerance, int band = 0)
{
    ASSERT_EQ(thumbnail.size(), kThumbnailSize);
    int wrongMargin = 0;
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = 0; x < thumbnail.width(); ++x)
            if (!drawn.adjusted(-band, -band, band, band).contains(x, y) &&
                !near(thumbnail.pixelColor(x, y), kFace, tolerance))
                ++wrongMargin;
    EXPECT_EQ(wrongMargin, 0);
    const struct
    {
        double fx, fy;
        QColor colour;
    } probes[] = {{0.25, 0.25, Qt::red},
                  {0.75, 0.25, Qt::green},
                  {0.25, 0.75, Qt::blue},
                  {0.75, 0.75, Qt::yellow}};
    for (const auto &p : probes) {
        const QPoint at(drawn.left() + int(drawn.width() * p.fx),
                        drawn.top() + int(drawn.height() * p.fy));
        EXPECT_TRUE(near(thumbnail.pixelColor(at), p.colour, tolerance + 8))
            << "at " << at.x() << "," << at.y() << ": " << describe(thumbnail.pixelColor(at));
    }
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(Thumbnail, RectangleFollowsTheDrawingRule)
{
    const struct
    {
        QSize picture;
        QRect drawn;
    } cases[] = {
        {{4000, 3000}, {0, 0, 160, 120}}, // r = 1.3333 is wider than 1.333
        {{1000, 750}, {0, 0, 160, 120}},
        {{1332, 1000}, {0, 0, 160, 120}}, // r = 1.332: 120 high, round(159.84) = 160 wide
        {{1333, 1000}, {0, 0, 160, 120}}, // r = 1.333 itself: 120 high, round(159.96) wide
        {{600, 800}, {35, 0, 90, 120}},
        {{160, 120}, {0, 0, 160, 120}},
        {{1, 1}, {20, 0, 120, 120}},
        {{100, 50}, {0, 20, 160, 80}}, // small pictures are enlarged
        {{91, 120}, {34, 0, 91, 120}}, // (160 - 91) / 2 = 34.5, truncated
        {{160, 81}, {0, 19, 160, 81}}, // (120 - 81) / 2 = 19.5, truncated
        // Halves go to the even neighbour: 22.5 -> 22, 142.5 -> 142, 37.5 -> 38, 2.5 -> 2.
        {{3, 16}, {69, 0, 22, 120}},
        {{19, 16}, {9, 0, 142, 120}},
        {{5, 16}, {61, 0, 38, 120}},
        {{4096, 64}, {0, 59, 160, 2}},
        {{2000, 1}, {0, 60, 160, 0}}, // thinner than a pixel
        {{0, 100}, {}},
        {{100, 0}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << " x " << c.picture.height());
        EXPECT_EQ(thumbnailRect(c.picture), c.drawn);
    }
}

TEST(Thumbnail, DrawsThePictureStretchedOnTheBackground)
{
    for (const QSize size : {QSize(600, 800), QSize(320, 100), QSize(4000, 3000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage thumbnail = MakeThumbnail(quarters(size), kFace);
        expectQuartersDrawnIn(thumbnail, thumbnailRect(size), 0);
    }
    EXPECT_TRUE(MakeThumbnail(QImage(), kFace).isNull());
    // A sliver still leaves a line of itself.
    const QImage sliver = MakeThumbnail(quarters({2000, 1}), kFace);
    EXPECT_NE(sliver.pixelColor(40, 60), kFace);
    EXPECT_EQ(sliver.pixelColor(40, 59), kFace);
}

TEST(Thumbnail, ReadsPictureFilesOfAnyFormatQtReads)
{
    QTemporaryDir dir;
    const struct
    {
        const char *format;
        QSize size;
        int tolerance; // JPEG is lossy
        int band;
    } cases[] = {
        {"jpeg", {4000, 3000}, 12, 16}, {"jpeg", {1200, 1600}, 12, 16}, {"png", {300, 200}, 0, 0},
        {"bmp", {90, 120}, 0, 0},       {"ppm", {64, 48}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.format << " " << c.size.width() << " x " << c.size.height());
        const QByteArray bytes = encoded(quarters(c.size), c.format);
        ASSERT_FALSE(bytes.isEmpty());
        const QString path = dir.filePath(QStringLiteral("picture.") + QLatin1String(c.format));
        ASSERT_TRUE(writeFile(path, bytes));
        QString error = QStringLiteral("stale");
        const QImage fromFile = makeThumbnailFromFile(path, kFace, &error);
        ASSERT_FALSE(fromFile.isNull()) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        expectQuartersDrawnIn(fromFile, thumbnailRect(c.size), c.tolerance, c.band);
        const QImage fromData = makeThumbnailFromData(bytes, kFace);
        EXPECT_EQ(fromData, fromFile);
    }
}

// A phone held upright stores a landscape picture and an EXIF orientation that turns it.
// The picture is red on its stored left half and blue on its right half.
TEST(Thumbnail, AppliesTheExifOrientationBeforeTheDrawingRule)
{
    QImage stored(1600, 1200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    QPainter(&stored).fillRect(0, 0, 800, 1200, Qt::red);

    const QRect landscape(0, 0, 160, 120), portrait(35, 0, 90, 120);
    const struct
    {
        int orientation;
        QRect drawn;
        QColor first; // top (portrait) or left (landscape) half
        QColor second;
    } cases[] = {
        {1, landscape, Qt::red, Qt::blue}, {2, landscape, Qt::blue, Qt::red},
        {3, landscape, Qt::blue, Qt::red}, {5, portrait, Qt::red, Qt::blue},
        {6, portrait, Qt::red, Qt::blue},  {7, portrait, Qt::blue, Qt::red},
        {8, portrait, Qt::blue, Qt::red},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        const QByteArray jpeg = jpegWithOrientation(stored, c.orientation);
        QString error;
        const QImage thumbnail = makeThumbnailFromData(jpeg, kFace, &error);
        ASSERT_FALSE(thumbnail.isNull()) << error.toStdString();
        const bool upright = c.drawn == portrait;
        const QPoint first = upright ? QPoint(80, 20) : QPoint(30, 60);
        const QPoint second = upright ? QPoint(80, 100) : QPoint(130, 60);
        EXPECT_TRUE(near(thumbnail.pixelColor(first), c.first, 16))
            << describe(thumbnail.pixelColor(first));
        EXPECT_TRUE(near(thumbnail.pixelColor(second), c.second, 16))
            << describe(thumbnail.pixelColor(second));
        // The margins of an upright picture are background, exactly.
        if (upright) {
            for (const QPoint p : {QPoint(0, 0), QPoint(34, 119), QPoint(125, 0), QPoint(159, 119)})
                EXPECT_EQ(thumbnail.pixelColor(p), kFace) << p.x() << "," << p.y();
            EXPECT_NE(thumbnail.pixelColor(35, 60), kFace);
            EXPECT_NE(thumbnail.pixelColor(124, 60), kFace);
        }
    }
}

TEST(Thumbnail, StoredThumbnailsAreJpegAndComeBackWithTheirBackground)
{
    const QImage thumbnail = MakeThumbnail(quarters({600, 800}), kFace);
    const QByteArray jpeg = encodeThumbnail(thumbnail);
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(QImageReader::imageFormat(&buffer), QByteArray("jpeg"));
    // Small enough for a database column, large enough to be a real picture.
    EXPECT_GT(jpeg.size(), 500);
    EXPECT_LT(jpeg.size(), 16 * 1024);

    const QImage back = decodeThumbnail(jpeg);
    ASSERT_EQ(back.size(), kThumbnailSize);
    expectQuartersDrawnIn(back, QRect(35, 0, 90, 120), 6, 16);
    EXPECT_TRUE(encodeThumbnail(QImage()).isEmpty());
}

TEST(Thumbnail, DecodingIntoAnImageWritesOverItsPixelsAndNeverOverACopy)
{
    const QByteArray wide = encodeThumbnail(MakeThumbnail(quarters({400, 300}), kFace));
    const QByteArray upright = encodeThumbnail(MakeThumbnail(quarters({300, 400}), kFace));
    const QByteArray grey = encodeThumbnail(
        MakeThumbnail(quarters({400, 300}), kFace).convertToFormat(QImage::Format_Grayscale8));
    ASSERT_EQ(decodeThumbnail(grey).format(), QImage::Format_Grayscale8);
    ASSERT_EQ(decodeThumbnail(wide).format(), QImage::Format_RGB32);

    // One image takes thumbnail after thumbnail, as a tile of the strip does from product to
    // product: the same picture as decoding alone, in the same pixels while size and format
    // stay; a thumbnail that does not decode leaves the image empty, not the one before.
    const struct
    {
        const char *what;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"wide", wide, true},
        {"upright after wide", upright, true},
        {"grey after colour", grey, true},
        {"colour after grey", wide, true},
        {"wide after wide", wide, true},
        {"not a picture", QByteArray("not a jpeg"), false},
        {"upright after nothing", upright, true},
        {"JPEG cut after its header", wide.left(200), false},
    };
    QImage picture;
    int reused = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage alone = decodeThumbnail(c.bytes);
        const bool fits = !picture.isNull() && picture.size() == alone.size() &&
                          picture.format() == alone.format();
        const uchar *before = picture.constBits();
        EXPECT_EQ(decodeThumbnailInto(c.bytes, &picture), c.decodes);
        EXPECT_EQ(picture, alone);
        EXPECT_EQ(picture.isNull(), !c.decodes);
        if (fits) {
            EXPECT_EQ(picture.constBits(), before) << "the pixels are written over, not taken anew";
            ++reused;
        }
    }
    EXPECT_EQ(reused, 2);

    // Pixels shared with another image are that image's too: they are copied, not written over.
    QImage shown = decodeThumbnail(wide);
    const QImage kept = shown;
    ASSERT_TRUE(decodeThumbnailInto(upright, &shown));
    EXPECT_EQ(kept, decodeThumbnail(wide));
    EXPECT_EQ(shown, decodeThumbnail(upright));
    QImage failed = kept;
    EXPECT_FALSE(decodeThumbnailInto("not a jpeg", &failed));
    EXPECT_TRUE(failed.isNull());
    EXPECT_EQ(kept, decodeThumbnail(wide));
}

TEST(Thumbnail, WhatIsNotAPictureGivesAnErrorNotACrash)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encoded(quarters({400, 300}), "jpeg");
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray("这不是图片 / not a picture\r\n")},
        {"empty", QByteArray()},
        {"random bytes", QByteArray::fromHex("00ff13a7c0de4455").repeated(300)},
        {"JPEG start, then garbage", QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'x')},
        {"PNG signature only", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"JPEG cut after its header", jpeg.left(200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("chosen.jpg"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        QString error;
        EXPECT_TRUE(makeThumbnailFromFile(path, kFace, &error).isNull());
        EXPECT_TRUE(error.startsWith(QStringLiteral("cannot read the picture ") + path))
            << error.toStdString();
        EXPECT_TRUE(makeThumbnailFromData(c.bytes, kFace, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(decodeThumbnail(c.bytes).isNull());
    }
    QString error;
    EXPECT_TRUE(
        makeThumbnailFromFile(dir.filePath(QStringLiteral("missing.jpg")), kFace, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}
