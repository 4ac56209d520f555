#include "platform/image/Thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

namespace vorn {

namespace {

// The threshold is the decimal 1.333, not 4/3.
constexpr double kTallestWide = 1.333;

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return int(floor) + 1;
    if (fraction < 0.5)
        return int(floor);
    return std::fmod(floor, 2.0) == 0.0 ? int(floor) : int(floor) + 1;
}

QImage onBackground(const QImage &picture, const QRect &rect, const QColor &background)
{
    QImage thumbnail(kThumbnailSize, QImage::Format_RGB32);
    thumbnail.fill(background);
    QPainter painter(&thumbnail);
    if (picture.size() == rect.size()) {
        painter.drawImage(rect.topLeft(), picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, picture);
    }
    return thumbnail;
}

QImage readThumbnail(QImageReader &reader, const QColor &background, QString *error)
{
    const auto failed = [&] {
        if (error)
            *error = reader.errorString();
        return QImage();
    };
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        // The format cannot tell its size before decoding: decode in full.
        const QImage picture = reader.read();
        return picture.isNull() ? failed() : MakeThumbnail(picture, background);
    }

    // Orientations 5 to 8 turn the picture a quarter: the thumbnail's shape follows the
    // picture as shown, but the reader scales before it turns.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = turned ? stored.transposed() : stored;
    const QRect rect = thumbnailRect(shown);
    // A sliver of a picture (a 2000 x 1 strip) still shows as one pixel.
    const QSize drawn = rect.size().expandedTo(QSize(1, 1));
    // The JPEG reader decodes at 1/2, 1/4 or 1/8 scale and smooths the rest of the way; other
    // formats decode in full and are scaled smoothly.
    reader.setScaledSize(turned ? drawn.transposed() : drawn);
    const QImage picture = reader.read();
    if (picture.isNull())
        return failed();
    if (error)
        error->clear();
    return onBackground(picture, QRect(rect.topLeft(), drawn), background);
}

} // namespace

QRect thumbnailRect(QSize pictureSize)
{
    if (pictureSize.isEmpty())
        return {};
    const double r = double(pictureSize.width()) / double(pictureSize.height());
    const int boxWidth = kThumbnailSize.width();
    const int boxHeight = kThumbnailSize.height();
    if (r <= kTallestWide) {
        const int width = roundHalfEven(boxHeight * r);
        return QRect((boxWidth - width) / 2, 0, width, boxHeight);
    }
    const int height = roundHalfEven(boxWidth / r);
    return QRect(0, (boxHeight - height) / 2, boxWidth, height);
}

QImage MakeThumbnail(const QImage &picture, const QColor &background)
{
    if (picture.isNull())
        return {};
    const QRect rect = thumbnailRect(picture.size());
    return onBackground(picture, QRect(rect.topLeft(), rect.size().expandedTo(QSize(1, 1))),
                        background);
}

QImage makeThumbnailFromFile(const QString &path, const QColor &background, QString *error)
{
    QImageReader reader(path);
    QImage thumbnail = readThumbnail(reader, background, error);
    if (thumbnail.isNull() && error)
        *error = QStringLiteral("cannot read the picture %1: %2").arg(path, *error);
    return thumbnail;
}

QImage makeThumbnailFromData(const QByteArray &data, const QColor &background, QString *error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage thumbnail = readThumbnail(reader, background, error);
    if (thumbnail.isNull() && error)
        *error = QStringLiteral("cannot read the picture: %1").arg(*error);
    return thumbnail;
}

QByteArray encodeThumbnail(const QImage &thumbnail)
{
    if (thumbnail.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kThumbnailJpegQuality);
    if (!writer.write(thumbnail))
        return {};
    return bytes;
}

QImage decodeThumbnail(const QByteArray &data)
{
    QImage picture;
    decodeThumbnailInto(data, &picture);
    return picture;
}

bool decodeThumbnailInto(const QByteArray &data, QImage *picture)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The reader keeps the image's pixels when their size and format fit the picture.
    if (reader.read(picture))
        return true;
    *picture = QImage();
    return false;
}

} // namespace vorn
