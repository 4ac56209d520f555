#pragma once

#include "platform/filestore/FileStoreSettings.h"

#include <QString>

namespace vorn {

// The local cache of full-size product pictures, by their names in the store's folder "YP".
// A picture is fetched once and then opened from the cache. The folder is the module's own:
// it holds a marker file, and only a folder with that marker is ever removed.
class PictureCache
{
public:
    // `folder` empty: "pictures" in the user's cache folder.
    explicit PictureCache(const QString &folder = {});

    QString folder() const { return m_folder; }
    // Where a picture of that name lies in the cache; empty for a name that is not a plain
    // file name (a separator, "..", a control character).
    QString localPath(const QString &fileName) const;

    enum class Status { Cached, Downloaded, BadName, NoFolder, NoConnection, Failed };
    struct Result
    {
        Status status = Status::Failed;
        QString path;   // the local file, for Cached and Downloaded
        QString detail; // why it failed, never the password
    };
    // The picture in the cache, fetched from the store when it is not there yet. The store is
    // reached only for a picture the cache lacks; the session ends before this returns.
    Result fetch(const FileStoreSettings &store, const QString &fileName);

    // Removes the folder with everything in it when it is the module's own cache.
    bool remove() const;

private:
    bool prepare(QString *error) const;

    QString m_folder;
};

} // namespace vorn
