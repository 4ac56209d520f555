#include "QrPicture.h"

#include <QCoreApplication>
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

QString ProgramFolder(const QString &configured)
{
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath();
}

QrPicture::QrPicture(QString programFolder) : m_folder(std::move(programFolder)) {}

QString QrPicture::libraryPath() const
{
    return m_folder + QStringLiteral("/") + libraryFileName();
}

QString QrPicture::picturePath() const
{
    return m_folder + QStringLiteral("/image/temp.bmp");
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
    if (!QDir().mkpath(m_folder + QStringLiteral("/image")))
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
