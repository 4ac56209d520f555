#pragma once

#include "platform/filestore/RemotePath.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vorn {

// A file store address from the settings, read once: which kind of store it names and the
// URLs libcurl is given for it. See FileStoreSettings::address for the forms accepted.
class FileStoreAddress
{
public:
    enum class Kind { Invalid, Ftp, Ftps, LocalFolder };

    static FileStoreAddress parse(const QString &address);

    Kind kind() const { return m_kind; }
    bool isValid() const { return m_kind != Kind::Invalid; }
    bool isLocal() const { return m_kind == Kind::LocalFolder; }
    // Why the address was refused; empty for a valid one.
    QString error() const { return m_error; }

    QString host() const { return m_host; }
    int port() const { return m_port; }
    // The folder below the account's start folder (FTP) or the absolute folder (local), as
    // its parts.
    QStringList folder() const { return m_folder; }
    // The local folder's absolute path.
    QString localFolder() const;

    // The URL of the store's top folder, ending in "/": "ftp://host:21/folder/" (for ftps as
    // well: explicit TLS starts on a plain connection) or "file:///folder/".
    QByteArray rootUrl() const;
    // The URL of a file in the store; `path` must be valid.
    QByteArray fileUrl(const RemotePath &path) const;
    // The URL of the folder that file lies in, ending in "/".
    QByteArray folderUrl(const RemotePath &path) const;
    // For error texts: the address as the user would recognise it, without any account.
    QString displayName() const;

private:
    static FileStoreAddress invalid(const QString &why);
    static FileStoreAddress local(const QString &absolutePath);
    bool setFolder(const QString &path);

    Kind m_kind = Kind::Invalid;
    QString m_error;
    QString m_host;
    int m_port = 21;
    QStringList m_folder;
};

} // namespace vorn
