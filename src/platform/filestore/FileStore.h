#pragma once

#include "platform/filestore/CurlSession.h"
#include "platform/filestore/FileStoreAddress.h"
#include "platform/filestore/FileStoreSettings.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

namespace vorn {

// One session with a file store (an FTP server or a local folder) over libcurl:
// connect, put, get, connected, disconnect.
//
//     FileStore store(settings);
//     if (!store.connect())
//         showWarning(..., store.errorString());   // wrong password, server down, ...
//     store.put(localPath, QStringLiteral("YP/A1024-3.JPG"));
//     store.disconnect();                          // also done by the destructor
//
// connect() really logs in, so a refused account or a stopped server fails there. Every put
// and get of a session goes over the connection that connect() opened (one log-in for many
// files). Calls block the calling thread until the transfer ends; a Progress callback runs
// during the transfer, where a window can process its events and offer to cancel. A FileStore
// is used from one thread.
//
// Errors come back as false plus errorString(), a one-line English text for a message's
// details; it never contains the password. Nothing is thrown.
//
// Transfers are binary. Plain FTP uses active data connections (the server connects back),
// unless the settings ask for passive ones. FTPS uses passive ones and TLS 1.2: a firewall
// cannot read the port from an encrypted command, libcurl 7.87 and 7.88 (Debian 12) send an
// active data connection without TLS, and under TLS 1.3 an upload can lose its end (see
// CurlSession.cpp).
class FileStore
{
public:
    // Bytes moved so far and the file's size (0 while not known). Returning false cancels the
    // transfer, which then fails with the error text "cancelled".
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    explicit FileStore(FileStoreSettings settings);
    ~FileStore();
    FileStore(const FileStore &) = delete;
    FileStore &operator=(const FileStore &) = delete;

    // Logs in (FTP) or checks that the folder exists (local). A second call while connected
    // does nothing and succeeds.
    bool connect();
    // Whether a session is open: true after connect() until disconnect() or until a failure
    // that closed the connection (the server went away, a transfer was cancelled).
    bool connected() const { return m_connected; }
    // Ends the session (FTP: QUIT). Harmless when not connected or after a failed connect.
    void disconnect();

    // Stores the local file under `remotePath` ("YP/name"), creating the folder when it is
    // missing and replacing a file of that name. The data goes to a temporary name beside it
    // ("name.XXXXXX.part"), renamed when complete: a failed put never leaves part of the file
    // under its name. What it left under the temporary name is removed while the store can
    // still be reached; a server that died in the middle keeps it.
    bool put(const QString &localPath, const QString &remotePath, const Progress &progress = {});
    // Fetches `remotePath` into `localPath`, whose folder must exist. The data goes to a
    // temporary file beside it, renamed when complete: a failed transfer leaves no file
    // behind. An existing `localPath` is not overwritten (that is an error).
    bool get(const QString &remotePath, const QString &localPath, const Progress &progress = {});

    // Why the last call failed; empty after a success.
    QString errorString() const { return m_error; }

    const FileStoreAddress &address() const { return m_address; }

private:
    bool fail(const QString &text);
    bool ready(const QString &remotePath, RemotePath *path);
    bool run(const CurlSession::Request &request, const QString &what);
    static RemotePath partPath(const RemotePath &path);
    std::filesystem::path localFile(const RemotePath &path) const;
    void discard(const RemotePath &part);

    FileStoreSettings m_settings;
    FileStoreAddress m_address;
    // Kept for the session, so that every transfer reuses its connection.
    std::unique_ptr<CurlSession> m_curl;
    bool m_connected = false;
    QString m_error;
};

} // namespace vorn
