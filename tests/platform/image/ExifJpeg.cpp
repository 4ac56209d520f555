#include "ExifJpeg.h"

#include <QBuffer>
#include <QImageWriter>

namespace vorn::test {

namespace {

void appendLittle16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value & 0xff)).append(char(value >> 8));
}

void appendLittle32(QByteArray &bytes, quint32 value)
{
    appendLittle16(bytes, quint16(value & 0xffff));
    appendLittle16(bytes, quint16(value >> 16));
}

QByteArray exifSegment(int orientation)
{
    QByteArray tiff("II*\0", 4);  // little-endian TIFF header
    appendLittle32(tiff, 8);      // the first directory follows the header
    appendLittle16(tiff, 1);      // one entry:
    appendLittle16(tiff, 0x0112); // Orientation
    appendLittle16(tiff, 3);      // SHORT
    appendLittle32(tiff, 1);      // one value
    appendLittle16(tiff, quint16(orientation));
    appendLittle16(tiff, 0); // padding of the value field
    appendLittle32(tiff, 0); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff));
    return segment + payload;
}

} // namespace

QByteArray jpegWithOrientation(const QImage &image, int orientation, int quality)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    // After SOI, and after the JFIF APP0 segment when there is one.
    qsizetype at = 2;
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xff && uchar(jpeg[3]) == 0xe0)
        at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.insert(at, exifSegment(orientation));
}

} // namespace vorn::test
