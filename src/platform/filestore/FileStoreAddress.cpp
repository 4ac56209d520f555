/*
 * Turns the address text from the settings into a FileStoreAddress and renders it back as libcurl
 * URLs and as a display name. parse tries three forms in turn: an absolute local path, a URL with
 * a scheme, then a bare host with an optional port. Every refusal goes through invalid, which
 * leaves the kind Invalid and keeps the reason for error(). rootUrl is the base that fileUrl and
 * folderUrl append to, with every folder part percent-encoded.
 */
#include "platform/filestore/FileStoreAddress.h"

#include <QDir>
#include <QUrl>

namespace vorn {

namespace {

constexpr int kFtpPort = 21;

// Accepts only 1 to 65535, so "0" and "70000" fail; on a refusal *port keeps its previous value.
bool parsePort(QStringView text, int *port)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

QByteArray encodedFolder(const QStringList &parts)
{
    // Each part is closed by "/", so {"a b", "c"} gives "/a%20b/c/" and an empty list gives "/".
    // The result always ends in "/", so a file path can be appended directly.
    QByteArray path = "/";
    for (const QString &part : parts)
        path += QUrl::toPercentEncoding(part) + '/';
    return path;
}

} // namespace

FileStoreAddress FileStoreAddress::invalid(const QString &why)
{
    FileStoreAddress address;
    address.m_error = why;
    return address;
}

FileStoreAddress FileStoreAddress::local(const QString &absolutePath)
{
    FileStoreAddress address;
    // cleanPath collapses ".", ".." and doubled slashes before the absolute check. The parts are
    // stored without the leading "/", which localFolder adds back, and they are not run through
    // nameError.
    const QString clean = QDir::cleanPath(absolutePath);
    if (!QDir::isAbsolutePath(clean))
        return invalid(QStringLiteral("a local folder must be an absolute path"));
    address.m_kind = Kind::LocalFolder;
    address.m_folder = clean.split(u'/', Qt::SkipEmptyParts);
    return address;
}

bool FileStoreAddress::setFolder(const QString &path)
{
    // m_folder is assigned before the check, so after a failure it holds the refused parts; parse
    // then discards this object through invalid(m_error).
    m_folder = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : std::as_const(m_folder)) {
        const QString why = RemotePath::nameError(part);
        if (!why.isEmpty()) {
            m_error = QStringLiteral("folder of the address: %1").arg(why);
            return false;
        }
    }
    return true;
}

FileStoreAddress FileStoreAddress::parse(const QString &text)
{
    const QString address = text.trimmed();
    if (address.isEmpty())
        return invalid(QStringLiteral("no file store address"));
    // The "/" test comes first, so an absolute path is never read as a URL or a host.
    if (address.startsWith(u'/'))
        return local(address);

    if (address.contains(QLatin1String("://"))) {
        const QUrl url(address, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid())
            return invalid(QStringLiteral("not a valid URL"));
        if (scheme == u"file") {
            if (!url.host().isEmpty() && url.host() != u"localhost")
                return invalid(QStringLiteral("a file URL must name a folder on this machine"));
            return local(url.path(QUrl::FullyDecoded));
        }
        if (scheme != u"ftp" && scheme != u"ftps")
            return invalid(QStringLiteral("unsupported scheme \"%1\"").arg(url.scheme()));
        // The account comes from the settings; one in the address would end up in error
        // texts and logs.
        if (!url.userInfo().isEmpty())
            return invalid(QStringLiteral("the address must not carry an account"));
        if (url.hasQuery() || url.hasFragment())
            return invalid(QStringLiteral("the address must not have a query or fragment"));
        if (url.host().isEmpty())
            return invalid(QStringLiteral("no host in the address"));
        FileStoreAddress result;
        result.m_kind = scheme == u"ftps" ? Kind::Ftps : Kind::Ftp;
        result.m_host = url.host();
        // With no port in the URL, this gives 21.
        result.m_port = url.port(kFtpPort);
        if (!result.setFolder(url.path(QUrl::FullyDecoded)))
            return invalid(result.m_error);
        return result;
    }

    // A host name or address, with an optional port: "host", "host:2121", "[::1]:2121", "::1".
    FileStoreAddress result;
    result.m_kind = Kind::Ftp;
    QString host = address;
    // "[::1]:2121" gives host "::1" and port 2121, and "[::1]" alone keeps port 21. Anything after
    // "]" other than ":port" is refused.
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0)
            return invalid(QStringLiteral("unclosed \"[\" in the address"));
        const QStringView rest = QStringView(host).mid(close + 1);
        if (!rest.isEmpty() && (!rest.startsWith(u':') || !parsePort(rest.mid(1), &result.m_port)))
            return invalid(QStringLiteral("bad port in the address"));
        host = host.mid(1, close - 1);
    } else if (host.count(u':') == 1) {
        const qsizetype colon = host.indexOf(u':');
        if (!parsePort(QStringView(host).mid(colon + 1), &result.m_port))
            return invalid(QStringLiteral("bad port in the address"));
        host.truncate(colon);
    }
    // A strict setHost refuses an invalid name, and check.host() gives the normalised form that is
    // stored.
    QUrl check;
    check.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || !check.isValid() || check.host().isEmpty())
        return invalid(QStringLiteral("\"%1\" is not a host name or address").arg(host));
    result.m_host = check.host();
    return result;
}

QString FileStoreAddress::localFolder() const
{
    // With no parts this gives "/".
    return u'/' + m_folder.join(u'/');
}

QByteArray FileStoreAddress::rootUrl() const
{
    switch (m_kind) {
    case Kind::Invalid:
        return {};
    case Kind::LocalFolder:
        return "file://" + encodedFolder(m_folder);
    case Kind::Ftp:
    case Kind::Ftps:
        break;
    }
    const QByteArray host =
        m_host.contains(u':') ? '[' + m_host.toLatin1() + ']' : QUrl::toAce(m_host);
    return "ftp://" + host + ':' + QByteArray::number(m_port) + encodedFolder(m_folder);
}

QByteArray FileStoreAddress::fileUrl(const RemotePath &path) const
{
    return rootUrl() + path.toUrlPath();
}

QByteArray FileStoreAddress::folderUrl(const RemotePath &path) const
{
    // A file at the top lies in the root folder itself.
    return path.folder().isEmpty() ? rootUrl()
                                   : rootUrl() + QUrl::toPercentEncoding(path.folder()) + '/';
}

QString FileStoreAddress::displayName() const
{
    switch (m_kind) {
    case Kind::Invalid:
        return {};
    case Kind::LocalFolder:
        return localFolder();
    case Kind::Ftp:
    case Kind::Ftps:
        break;
    }
    // Unlike rootUrl, this uses the unencoded folder parts and keeps the scheme that was parsed.
    const QString host = m_host.contains(u':') ? u'[' + m_host + u']' : m_host;
    QString name = (m_kind == Kind::Ftps ? QStringLiteral("ftps://") : QStringLiteral("ftp://")) +
                   host + u':' + QString::number(m_port);
    if (!m_folder.isEmpty())
        name += u'/' + m_folder.join(u'/');
    return name;
}

} // namespace vorn
