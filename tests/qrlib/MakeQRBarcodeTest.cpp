// The QR library as the module uses it: loaded by file name, seven arguments, a Windows bitmap
// that zbarimg reads back.
#include "../../qrlib/MakeQRBarcode.h"

#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads the QR library once by file name and checks its Make entry point the way the module calls
// it: text with a byte length, module size, level, version, output path and quiet zone, answered
// by a status code. The first test writes bitmaps for several inputs and checks their shape. Where
// zbarimg is installed and the picture has room, it reads each picture back to its text. The
// second test feeds one bad argument at a time, checks the code that comes back, and checks that
// no file is left. Both tests share the one library object kept inside make().
MakeQRBarcodeFn make()
{
    // Being static, the library is loaded on the first call and stays loaded, so the resolved
    // pointer stays usable in every test; resolve gives null if loading or lookup fails, which
    // each test asserts before calling.
    static QLibrary library(QStringLiteral(VORN_QR_LIBRARY));
    return reinterpret_cast<MakeQRBarcodeFn>(library.resolve("Make"));
}

QString scan(const QString &picture)
{
    QProcess p;
    // --raw prints only the decoded data, with no symbology prefix, so the output can be compared
    // to the text directly.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), picture});
    p.waitForFinished(60000);
    // trimmed() drops zbarimg's trailing newline; a failed or timed-out run yields empty output,
    // which fails the comparison rather than hanging the test.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(MakeQRBarcodeTest, WritesABitmapThatScansBackToTheText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbar-tools is not installed";
    ASSERT_NE(make(), nullptr);
    QTemporaryDir dir;
    struct Case
    {
        const char *text; // UTF-8
        int moduleSize, level, quietZone;
    } cases[] = {
        {"CP2001010001", 3, 3, 3}, // what the module passes
        {"YD0000013", 1, 0, 0},
        {"CP2001010001", 8, 1, 4},
        {"全棉府绸 100%棉", 3, 3, 3}, // Chinese text, marked as UTF-8 in the code
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Every case writes to the same path, so each call must overwrite the previous picture.
        const QString path = dir.filePath(QStringLiteral("temp.bmp"));
        // encodeName gives the local 8-bit form of the path, which is what the C interface takes
        // as a file name.
        const QByteArray file = QFile::encodeName(path);
        // The length is strlen, a byte count, so the Chinese case passes its UTF-8 byte length,
        // not its character count.
        ASSERT_EQ(make()(c.text, int(strlen(c.text)), c.moduleSize, c.level, 0, file.constData(),
                         c.quietZone),
                  MAKEQR_OK);
        const QImage picture(path, "BMP");
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), picture.height());
        // A whole number of modules of the size asked for, the quiet zone around them.
        EXPECT_EQ(picture.width() % c.moduleSize, 0);
        // Worked example: module size 3, quiet zone 3, a 21-module symbol gives a picture (21 + 6)
        // * 3 = 81 wide, and 81 / 3 - 2 * 3 = 21.
        const int modules = picture.width() / c.moduleSize - 2 * c.quietZone;
        EXPECT_EQ((modules - 21) % 4, 0) << modules; // 21, 25, 29, ... modules a side
        // The 1/0/0 case is checked only for its shape.
        if (c.moduleSize > 1 || c.quietZone > 0) {   // zbar needs a little room to read
            EXPECT_EQ(scan(path), QString::fromUtf8(c.text));
        }
    }
}

TEST(MakeQRBarcodeTest, RefusesWhatItCannotDoAndSaysWhy)
{
    ASSERT_NE(make(), nullptr);
    QTemporaryDir dir;
    const QByteArray ok = QFile::encodeName(dir.filePath(QStringLiteral("a.bmp")));
    const QByteArray noFolder = QFile::encodeName(dir.filePath(QStringLiteral("none/a.bmp")));
    const QByteArray longText(3000, 'x'); // more than version 40 holds at level H
    struct Case
    {
        const char *what;
        const char *text;
        int length, moduleSize, level, version;
        const char *path;
        int quietZone, result;
    } cases[] = {
        {"no text", "", 0, 3, 3, 0, ok.constData(), 3, MAKEQR_BAD_ARGUMENT},
        {"no path", "A", 1, 3, 3, 0, nullptr, 3, MAKEQR_BAD_ARGUMENT},
        {"module size 0", "A", 1, 0, 3, 0, ok.constData(), 3, MAKEQR_BAD_ARGUMENT},
        {"level 4", "A", 1, 3, 4, 0, ok.constData(), 3, MAKEQR_BAD_ARGUMENT},
        {"version 41", "A", 1, 3, 3, 41, ok.constData(), 3, MAKEQR_BAD_ARGUMENT},
        {"quiet zone -1", "A", 1, 3, 3, 0, ok.constData(), -1, MAKEQR_BAD_ARGUMENT},
        {"too long for any version", longText.constData(), int(longText.size()), 3, 3, 0,
         ok.constData(), 3, MAKEQR_ENCODE_FAILED},
        {"folder missing", "A", 1, 3, 3, 0, noFolder.constData(), 3, MAKEQR_WRITE_FAILED},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(make()(c.text, c.length, c.moduleSize, c.level, c.version, c.path, c.quietZone),
                  c.result)
            << c.what;
        EXPECT_FALSE(QFile::exists(QString::fromUtf8(ok))) << c.what;
    }
}

} // namespace
