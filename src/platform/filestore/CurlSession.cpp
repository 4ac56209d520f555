#include "platform/filestore/CurlSession.h"

#include <QIODevice>
#include <curl/curl.h>
#include <mutex>

namespace vorn {

namespace {

CURL *handleOf(void *handle)
{
    return static_cast<CURL *>(handle);
}

CURLM *multiOf(void *multi)
{
    return static_cast<CURLM *>(multi);
}

// The longest the transfer loop sleeps without news. libcurl 7.88's own loop
// (curl_easy_perform) can sleep a whole second before it opens a passive data connection whose
// address came in a reply it had not waited for; this loop looks again sooner.
constexpr int kPollMs = 20;

long secondsFrom(int milliseconds)
{
    return milliseconds <= 0 ? 0L : static_cast<long>((milliseconds + 999) / 1000);
}

} // namespace

CurlSession::CurlSession(Protocol protocol, const FileStoreSettings &settings)
    : m_protocol(protocol), m_settings(settings)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_handle = curl_easy_init();
    m_multi = curl_multi_init();
}

CurlSession::~CurlSession()
{
    // Closes the connection, sending QUIT to an FTP server. The connection lives in the multi
    // handle's pool, so that goes first.
    if (m_multi)
        curl_multi_cleanup(multiOf(m_multi));
    if (m_handle)
        curl_easy_cleanup(handleOf(m_handle));
}

size_t CurlSession::readData(char *buffer, size_t size, size_t count, void *session)
{
    auto *self = static_cast<CurlSession *>(session);
    const qint64 read = self->m_request->source->read(buffer, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

size_t CurlSession::writeData(char *buffer, size_t size, size_t count, void *session)
{
    auto *self = static_cast<CurlSession *>(session);
    const qint64 wanted = qint64(size * count);
    if (self->m_request->target->write(buffer, wanted) != wanted) {
        self->m_writeFailed = true;
        return 0; // libcurl stops with CURLE_WRITE_ERROR
    }
    return size * count;
}

size_t CurlSession::serverReply(char *buffer, size_t size, size_t count, void *session)
{
    auto *self = static_cast<CurlSession *>(session);
    self->m_lastReply = QByteArray(buffer, qsizetype(size * count)).trimmed();
    return size * count;
}

int CurlSession::progressData(void *session, long long downloadTotal, long long downloaded,
                              long long uploadTotal, long long uploaded)
{
    auto *self = static_cast<CurlSession *>(session);
    const Request &request = *self->m_request;
    if (!request.progress)
        return 0;
    const bool keepGoing = request.source ? request.progress(uploaded, uploadTotal)
                                          : request.progress(downloaded, downloadTotal);
    if (keepGoing)
        return 0;
    self->m_cancelled = true;
    return 1; // libcurl aborts with CURLE_ABORTED_BY_CALLBACK
}

void CurlSession::applyOptions(const Request &request)
{
    CURL *curl = handleOf(m_handle);
    // A reset drops the options of the last request but keeps the open connection.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The URL is ours, but a store must never be turned into another protocol by it.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, m_protocol == Protocol::File ? "file" : "ftp");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlSession::progressData);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (const long stall = secondsFrom(m_settings.responseTimeoutMs)) {
        // A transfer that moves less than one byte a second for that long has stalled.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stall);
    }

    if (m_protocol != Protocol::File) {
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        // libcurl copies both strings.
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         secondsFrom(m_settings.responseTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlSession::serverReply);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        if (m_protocol == Protocol::Ftps) {
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
            // TLS 1.2 exactly. Under TLS 1.3 a server sends its session tickets after the
            // handshake, also on a data connection that only carries an upload; libcurl never
            // reads them, so closing that connection resets it and the server loses the end
            // of the file (a third of the uploads to pyftpdlib on loopback).
            curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                             long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, m_settings.verifyPeer ? 1L : 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, m_settings.verifyPeer ? 2L : 0L);
            if (!m_settings.caFile.isEmpty()) {
                const QByteArray caFile = m_settings.caFile.toLocal8Bit();
                curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
            }
        } else if (!m_settings.passive) {
            // Active mode: the server connects back to the address of our control connection.
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(m_settings.responseTimeoutMs));
        }
        if (request.createFolders)
            curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
        if (!request.afterTransfer.isEmpty()) {
            curl_slist *commands = nullptr;
            for (const QByteArray &command : request.afterTransfer)
                commands = curl_slist_append(commands, command.constData());
            m_commands = commands;
            // Sent after the transfer, in the folder libcurl walked into for the file.
            curl_easy_setopt(curl, CURLOPT_POSTQUOTE, commands);
        }
    }

    if (request.headersOnly)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (request.source) {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CurlSession::readData);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.sourceSize));
    }
    if (request.target) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlSession::writeData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    }
}

bool CurlSession::perform(const Request &request)
{
    m_error.clear();
    m_cancelled = false;
    m_writeFailed = false;
    m_lastReply.clear();
    m_errorBuffer[0] = 0;
    if (!m_handle || !m_multi) {
        m_error = QStringLiteral("libcurl could not be initialised");
        return false;
    }
    m_request = &request;
    applyOptions(request);
    const auto code = CURLcode(run());
    m_request = nullptr;
    curl_slist_free_all(static_cast<curl_slist *>(m_commands));
    m_commands = nullptr;
    if (code == CURLE_OK)
        return true;

    if (m_cancelled) {
        m_error = QStringLiteral("cancelled");
        return false;
    }
    m_error = QString::fromUtf8(curl_easy_strerror(code));
    // The most telling detail: the server's refusal, else libcurl's own words. libcurl 7.88
    // fills its error buffer, first come first kept, with a harmless note about printing the
    // active-mode address; that note would hide the real cause, so it is left out.
    const QByteArray detail = m_lastReply.startsWith('4') || m_lastReply.startsWith('5')
                                  ? m_lastReply
                                  : QByteArray(m_errorBuffer);
    if (!detail.isEmpty() && !detail.contains("inet_ntop") && detail != curl_easy_strerror(code))
        m_error += QStringLiteral(" (%1)").arg(QString::fromUtf8(detail));
    if (m_writeFailed && request.target)
        m_error += QStringLiteral(": %1").arg(request.target->errorString());
    return false;
}

int CurlSession::run()
{
    CURL *easy = handleOf(m_handle);
    CURLM *multi = multiOf(m_multi);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    int running = 1;
    CURLcode code = CURLE_OK;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running && curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            code = message->data.result;
    }
    // Asked while the handle still belongs to the multi handle whose pool holds the connection.
    curl_socket_t socket = CURL_SOCKET_BAD;
    m_connectionAlive = curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
                        socket != CURL_SOCKET_BAD;
    curl_multi_remove_handle(multi, easy);
    return code;
}

} // namespace vorn
