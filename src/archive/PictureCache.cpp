#include "PictureCache.h"

#include "platform/filestore/FileStore.h"
#include "platform/filestore/RemotePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

namespace vorn {

namespace {

const QString kSubFolder = QStringLiteral("vorn-pictures");
// The marker of the module's own sub-folder, and the list of the pictures fetched into it.
const QString kMarker = QStringLiteral(".vorn-picture-cache");

// The picture that a file left by a cut-short download belongs to: FileStore::get writes into
// "name.XXXXXX.part". Empty for any other file.
QString partOf(const QString &entry)
{
    constexpr qsizetype kPartSuffix = 12; // ".XXXXXX.part"
    if (entry.size() <= kPartSuffix || !entry.endsWith(QStringLiteral(".part")) ||
        entry.at(entry.size() - kPartSuffix) != u'.')
        return {};
    return entry.left(entry.size() - kPartSuffix);
}

} // namespace

PictureCache::PictureCache(const QString &folder)
{
    const QString base = folder.trimmed().isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                             : folder.trimmed();
    m_folder = QDir::cleanPath(base + QLatin1Char('/') + kSubFolder);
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
        file.write("# VORN picture cache: full-size pictures fetched from the file store.\n"
                   "# 关闭 removes the pictures listed here, then this folder when it is empty.\n");
    }
    return true;
}

bool PictureCache::note(const QString &name, QString *error) const
{
    // Listed before the download, so that what a cut-short download left is removed too. One
    // write of one line: another window or workstation appending at the same time does not
    // interleave with it.
    QFile file(QDir(m_folder).filePath(kMarker));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(name.toUtf8() + '\n') < 0) {
        *error = QStringLiteral("cannot write in ") + m_folder;
        return false;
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
    if (!prepare(&result.detail) || !note(fileName.trimmed(), &result.detail)) {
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
    QFile list(dir.filePath(kMarker));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    QSet<QString> fetched;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line);
        // Only plain names in this folder: a list that was tampered with names nothing else.
        if (!name.startsWith(QLatin1Char('#')) && RemotePath::nameError(name).isEmpty() &&
            name != kMarker)
            fetched.insert(name);
    }
    list.close();

    bool removed = true;
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const bool ours = fetched.contains(entry) || fetched.contains(partOf(entry));
        if (ours && !dir.remove(entry))
            removed = false;
    }
    if (!removed)
        return false; // the list stays, so that a later 关闭 tries again
    if (!dir.remove(kMarker))
        return false;
    // Only an empty folder goes: anything else in it is not the module's, and keeps it.
    QDir().rmdir(m_folder);
    return true;
}

} // namespace vorn
