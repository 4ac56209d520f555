#include "PictureCache.h"

#include "platform/filestore/FileStore.h"
#include "platform/filestore/RemotePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vorn {

namespace {

const QString kMarker = QStringLiteral(".vorn-picture-cache");

} // namespace

PictureCache::PictureCache(const QString &folder)
{
    m_folder = folder.trimmed().isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                         QStringLiteral("/pictures")
                   : folder.trimmed();
    m_folder = QDir::cleanPath(m_folder);
}

QString PictureCache::localPath(const QString &fileName) const
{
    const QString name = fileName.trimmed();
    if (!RemotePath::nameError(name).isEmpty())
        return {};
    return m_folder + QLatin1Char('/') + name;
}

bool PictureCache::prepare(QString *error) const
{
    QDir dir(m_folder);
    if (!dir.exists() && !QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot create ") + m_folder;
        return false;
    }
    const QString marker = dir.filePath(kMarker);
    if (!QFileInfo::exists(marker)) {
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write in ") + m_folder;
            return false;
        }
        file.write("VORN picture cache: full-size pictures fetched from the file store.\n");
    }
    return true;
}

PictureCache::Result PictureCache::fetch(const FileStoreSettings &store, const QString &fileName)
{
    Result result;
    result.path = localPath(fileName);
    if (result.path.isEmpty()) {
        result.status = Status::BadName;
        result.detail = RemotePath::nameError(fileName.trimmed());
        return result;
    }
    if (QFileInfo::exists(result.path)) {
        result.status = Status::Cached;
        return result;
    }
    if (!prepare(&result.detail)) {
        result.status = Status::NoFolder;
        return result;
    }
    FileStore session(store);
    if (!session.connect()) {
        session.disconnect();
        result.status = Status::NoConnection;
        result.detail = session.errorString();
        return result;
    }
    // The store writes to a temporary name and renames when complete: a failed transfer
    // leaves nothing that a later double-click would open.
    const bool got = session.get(QStringLiteral("YP/") + fileName.trimmed(), result.path);
    result.detail = got ? QString() : session.errorString();
    session.disconnect();
    result.status = got ? Status::Downloaded : Status::Failed;
    return result;
}

bool PictureCache::remove() const
{
    QDir dir(m_folder);
    if (!dir.exists() || !QFileInfo::exists(dir.filePath(kMarker)))
        return false;
    return dir.removeRecursively();
}

} // namespace vorn
