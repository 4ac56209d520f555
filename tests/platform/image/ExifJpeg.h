#pragma once

#include <QByteArray>
#include <QImage>

namespace vorn::test {

// JPEG bytes of `image` carrying an EXIF orientation tag (1 to 8) as a camera writes it: an
// APP1 "Exif" segment with a one-entry TIFF directory, placed after the JFIF header. Built
// byte by byte here, so that the reader under test is not also the writer.
QByteArray jpegWithOrientation(const QImage &image, int orientation, int quality = 90);

} // namespace vorn::test
