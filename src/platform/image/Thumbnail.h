#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace vorn {

// Thumbnails of pictures: 160 x 120, the picture stretched into a rectangle that keeps its
// shape and lies centred on a background colour (the caller passes the window's button face).
// Stored as JPEG.

inline constexpr QSize kThumbnailSize{160, 120};
// JPEG quality of stored thumbnails: a 160 x 120 thumbnail of a photograph takes 5 to 8 KB,
// without the block artefacts that show on fabric textures at lower settings.
inline constexpr int kThumbnailJpegQuality = 90;

// Where a picture of `pictureSize` (as shown, after its EXIF orientation) is drawn on the
// thumbnail. With r = width / height: up to r = 1.333 the picture is 120 high and
// round(120 r) wide, centred across; above it, 160 wide and round(160 / r) high, centred down.
// Rounding takes halves to the even neighbour; centring offsets drop a half pixel. 1.333
// rather than 4/3 is deliberate: a 4:3 picture (r = 1.3333...) counts as wider, and comes out
// 160 x 120 either way. An empty size gives an empty rectangle.
QRect thumbnailRect(QSize pictureSize);

// Draws `picture` stretched into thumbnailRect(picture.size()) on a 160 x 120 image filled
// with `background`. A null picture gives a null image.
QImage MakeThumbnail(const QImage &picture, const QColor &background);

// The thumbnail of a picture file or of a picture's bytes, in any format Qt reads; the EXIF
// orientation of a photograph is applied first, so an upright phone photo gives an upright
// thumbnail. Large JPEGs are decoded at a reduced scale, not in full. A file that is not a
// readable picture gives a null image and, when `error` is given, the reason.
QImage makeThumbnailFromFile(const QString &path, const QColor &background,
                             QString *error = nullptr);
QImage makeThumbnailFromData(const QByteArray &data, const QColor &background,
                             QString *error = nullptr);

// JPEG bytes of a thumbnail, at kThumbnailJpegQuality. Empty for a null image.
QByteArray encodeThumbnail(const QImage &thumbnail);
// A stored thumbnail back as an image; null when the bytes are not a picture.
QImage decodeThumbnail(const QByteArray &data);
// The same into `picture`, whose pixels are written over when they already have the size and
// format of the decoded thumbnail (every stored thumbnail has), so that decoding thumbnail
// after thumbnail into the same images allocates nothing. When the bytes are not a picture,
// `picture` is made null and the result is false.
bool decodeThumbnailInto(const QByteArray &data, QImage *picture);

} // namespace vorn
