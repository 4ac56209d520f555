#pragma once

#include "platform/filestore/FileStoreSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

namespace vorn {

// One libcurl easy handle and what every request on it needs: the account, timeouts, TLS,
// active or passive mode, progress and cancelling, and an error text when it fails. The
// handle keeps its connection between requests, so one log-in serves a whole session.
class CurlSession
{
public:
    enum class Protocol { Ftp, Ftps, File };

    struct Request
    {
        QByteArray url;
        bool headersOnly = false;    // log in and walk to the folder, move no data
        QIODevice *source = nullptr; // upload from here ...
        qint64 sourceSize = -1;      // ... this many bytes
        QIODevice *target = nullptr; // download into here
        bool createFolders = false;  // FTP: make missing folders of an upload
        // FTP: commands sent in the file's folder once the transfer succeeded (a rename); the
        // request fails when the server refuses one.
        QList<QByteArray> afterTransfer;
        std::function<bool(qint64 done, qint64 total)> progress; // false cancels
    };

    CurlSession(Protocol protocol, const FileStoreSettings &settings);
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    // Runs one request; on failure returns false and sets error() ("cancelled" when the
    // progress callback said so).
    bool perform(const Request &request);
    QString error() const { return m_error; }
    bool cancelled() const { return m_cancelled; }
    // Whether the handle still holds an open connection to the server after the last request
    // (a failed transfer may have closed it).
    bool connectionAlive() const { return m_connectionAlive; }

private:
    static size_t readData(char *buffer, size_t size, size_t count, void *session);
    static size_t writeData(char *buffer, size_t size, size_t count, void *session);
    static size_t serverReply(char *buffer, size_t size, size_t count, void *session);
    static int progressData(void *session, long long downloadTotal, long long downloaded,
                            long long uploadTotal, long long uploaded);
    void applyOptions(const Request &request);
    int run(); // a CURLcode

    Protocol m_protocol;
    FileStoreSettings m_settings;
    void *m_handle = nullptr;   // CURL *
    void *m_multi = nullptr;    // CURLM *, whose pool keeps the connection between requests
    void *m_commands = nullptr; // curl_slist * of the request's afterTransfer, while it runs
    bool m_connectionAlive = false;
    char m_errorBuffer[256] = {};
    const Request *m_request = nullptr;
    QByteArray m_lastReply;
    bool m_cancelled = false;
    bool m_writeFailed = false;
    QString m_error;
};

} // namespace vorn
