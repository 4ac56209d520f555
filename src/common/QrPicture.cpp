#include "QrPicture.h"

#include "platform/ini/ModuleFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace vorn {

namespace {

// The library's Make: text, its length in bytes, pixels per module, error correction (3: H),
// version (0: the smallest that fits), the bitmap's path, quiet zone in modules. 0: written.
using MakeFn = int (*)(const char *, int, int, int, int, const char *, int);

} // namespace

QrPicture::QrPicture(QString programFolder) : m_folder(std::move(programFolder)) {}

QString QrPicture::imageFolder() const
{
    return m_folder.isEmpty() ? folders::writableFolder(QStringLiteral("image"))
                              : m_folder + QStringLiteral("/image/");
}

QString QrPicture::libraryPath() const
{
    return m_folder.isEmpty() ? folders::libraryFile(libraryFileName())
                              : m_folder + QLatin1Char('/') + libraryFileName();
}

QString QrPicture::picturePath() const
{
    return imageFolder() + QStringLiteral("temp.bmp");
}

bool QrPicture::make(const QString &text)
{
    // Loaded by its path alone, never searched for on the library path. Not unloaded: the
    // next label finds it loaded.
    QLibrary library(libraryPath());
    if (!library.load())
        return false;
    auto make = reinterpret_cast<MakeFn>(library.resolve("Make"));
    if (!make)
        return false;
    if (!QDir().mkpath(imageFolder()))
        return false;
    const QString path = picturePath();
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    const QByteArray bytes = text.toUtf8();
    const QByteArray file = QFile::encodeName(path);
    if (make(bytes.constData(), int(bytes.size()), 3, 3, 0, file.constData(), 3) != 0)
        return false;
    // A picture that did not appear is a failure too, not an empty place on the label.
    return QFileInfo(path).size() > 0;
}

} // namespace vorn
