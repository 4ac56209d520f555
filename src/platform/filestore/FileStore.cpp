#include "platform/filestore/FileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <system_error>

namespace vorn {

namespace {

CurlSession::Protocol protocolOf(const FileStoreAddress &address)
{
    switch (address.kind()) {
    case FileStoreAddress::Kind::Ftps:
        return CurlSession::Protocol::Ftps;
    case FileStoreAddress::Kind::LocalFolder:
        return CurlSession::Protocol::File;
    case FileStoreAddress::Kind::Ftp:
    case FileStoreAddress::Kind::Invalid:
        break;
    }
    return CurlSession::Protocol::Ftp;
}

} // namespace

FileStore::FileStore(FileStoreSettings settings)
    : m_settings(std::move(settings)), m_address(FileStoreAddress::parse(m_settings.address))
{
}

FileStore::~FileStore()
{
    disconnect();
}

bool FileStore::fail(const QString &text)
{
    m_error = text;
    // Servers and libraries may echo what they were sent; the password never leaves here.
    if (!m_settings.password.isEmpty())
        m_error.replace(m_settings.password, QStringLiteral("***"));
    return false;
}

bool FileStore::connect()
{
    m_error.clear();
    if (m_connected)
        return true;
    if (!m_address.isValid())
        return fail(QStringLiteral("file store address: %1").arg(m_address.error()));

    if (m_address.isLocal()) {
        // A folder that is not there is a store that cannot be reached (an unmounted share,
        // a typing error): it is not made here, or pictures would go where nobody looks.
        const QFileInfo folder(m_address.localFolder());
        if (!folder.isDir())
            return fail(QStringLiteral("the folder %1 does not exist").arg(folder.filePath()));
    }

    m_curl = std::make_unique<CurlSession>(protocolOf(m_address), m_settings);
    CurlSession::Request login;
    login.url = m_address.rootUrl();
    login.headersOnly = true;
    if (!m_address.isLocal() && !m_curl->perform(login)) {
        const QString why = m_curl->error();
        m_curl.reset();
        return fail(
            QStringLiteral("connecting to %1 failed: %2").arg(m_address.displayName(), why));
    }
    m_connected = true;
    return true;
}

void FileStore::disconnect()
{
    m_curl.reset();
    m_connected = false;
}

bool FileStore::ready(const QString &remotePath, RemotePath *path)
{
    m_error.clear();
    if (!m_connected)
        return fail(QStringLiteral("not connected to the file store"));
    *path = RemotePath::parse(remotePath);
    if (!path->isValid())
        return fail(QStringLiteral("remote path refused: %1").arg(path->error()));
    return true;
}

bool FileStore::run(const CurlSession::Request &request, const QString &what)
{
    const bool ok = m_curl->perform(request);
    if (!m_address.isLocal() && !m_curl->connectionAlive())
        m_connected = false;
    if (ok)
        return true;
    if (m_curl->cancelled())
        return fail(m_curl->error());
    return fail(QStringLiteral("%1 failed: %2").arg(what, m_curl->error()));
}

bool FileStore::put(const QString &localPath, const QString &remotePath, const Progress &progress)
{
    RemotePath path;
    if (!ready(remotePath, &path))
        return false;
    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(localPath, source.errorString()));
    if (m_address.isLocal() && !path.folder().isEmpty()) {
        // What an FTP server does on request, a local folder needs done by hand.
        const QString folder = m_address.localFolder() + u'/' + path.folder();
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot make the folder %1").arg(folder));
    }

    // The data goes to a temporary name beside the target, renamed when complete: a transfer
    // cut short (a server or cable gone, a cancel) never leaves part of a file under a name
    // that a record or a reader would take for the picture.
    const RemotePath part = partPath(path);
    CurlSession::Request request;
    request.url = m_address.fileUrl(part);
    request.source = &source;
    request.sourceSize = source.size();
    request.createFolders = true;
    request.progress = progress;
    if (!m_address.isLocal())
        request.afterTransfer = {"RNFR " + part.name().toUtf8(), "RNTO " + path.name().toUtf8()};
    const QString what =
        QStringLiteral("storing %1 on %2").arg(path.toString(), m_address.displayName());
    if (!run(request, what)) {
        discard(part);
        return false;
    }
    if (m_address.isLocal()) {
        // Replaces a file of that name, as an FTP server's rename does.
        std::error_code error;
        std::filesystem::rename(localFile(part), localFile(path), error);
        if (error) {
            discard(part);
            return fail(
                QStringLiteral("%1 failed: %2").arg(what, QString::fromStdString(error.message())));
        }
    }
    return true;
}

RemotePath FileStore::partPath(const RemotePath &path)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    const QString name = path.name() + u'.' + tag + QStringLiteral(".part");
    return RemotePath::parse(path.folder().isEmpty() ? name : path.folder() + u'/' + name);
}

std::filesystem::path FileStore::localFile(const RemotePath &path) const
{
    return std::filesystem::path(
        (m_address.localFolder() + u'/' + path.toString()).toStdU16String());
}

void FileStore::discard(const RemotePath &part)
{
    // What reached the store of a failed transfer is removed while the store can still be
    // reached; the error of the transfer stays the one reported.
    if (m_address.isLocal()) {
        std::error_code ignored;
        std::filesystem::remove(localFile(part), ignored);
    } else if (m_connected) {
        CurlSession::Request request;
        request.url = m_address.folderUrl(part);
        request.headersOnly = true;
        request.afterTransfer = {"DELE " + part.name().toUtf8()};
        m_curl->perform(request);
        if (!m_curl->connectionAlive())
            m_connected = false;
    }
}

bool FileStore::get(const QString &remotePath, const QString &localPath, const Progress &progress)
{
    RemotePath path;
    if (!ready(remotePath, &path))
        return false;
    const QFileInfo target(localPath);
    if (target.exists() || target.isSymLink())
        return fail(QStringLiteral("%1 exists already").arg(localPath));
    if (!target.dir().exists())
        return fail(QStringLiteral("the folder %1 does not exist").arg(target.path()));

    // Into a temporary file beside the target, renamed when complete: a failed transfer
    // leaves nothing that a later open would take for the picture.
    QTemporaryFile part(target.dir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open())
        return fail(
            QStringLiteral("cannot write into %1: %2").arg(target.path(), part.errorString()));

    CurlSession::Request request;
    request.url = m_address.fileUrl(path);
    request.target = &part;
    request.progress = progress;
    if (!run(request,
             QStringLiteral("fetching %1 from %2").arg(path.toString(), m_address.displayName())))
        return false;
    if (!part.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(localPath, part.errorString()));
    // rename() refuses to replace a file that appeared meanwhile: nothing is overwritten.
    if (!part.rename(localPath))
        return fail(QStringLiteral("cannot create %1: %2").arg(localPath, part.errorString()));
    // After the rename the object names the downloaded file, which must stay.
    part.setAutoRemove(false);
    // A temporary file is private to its owner; a fetched file gets the usual permissions.
    QFile::setPermissions(localPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

} // namespace vorn
