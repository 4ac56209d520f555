#pragma once

#include "platform/filestore/FileStoreSettings.h"

#include <QString>

namespace vorn {

// The local cache of full-size product pictures, by their names in the store's folder "YP".
// A picture is fetched once and then opened from the cache.
//
// The configured folder may be any folder of the user's, holding files of their own: the
// cache is a sub-folder of the module's own inside it ("vorn-pictures"), marked by a file
// that lists every picture fetched into it. Removing the cache removes those pictures, the
// list, and the sub-folder once nothing else is left in it; the configured folder, and
// anything the module did not fetch, stays.
class PictureCache
{
public:
    // `folder` empty: the user's cache folder.
    explicit PictureCache(const QString &folder = {});

    // The module's own sub-folder, where the pictures lie.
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

    // Removes the pictures this cache fetched (and what a download cut short left of them),
    // then its list and its sub-folder when that is empty. False when the sub-folder is not
    // the module's (no list in it) or something listed could not be removed.
    bool remove() const;

private:
    bool prepare(QString *error) const;
    bool note(const QString &name, QString *error) const;

    QString m_folder;
};

} // namespace vorn
