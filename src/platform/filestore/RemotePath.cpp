/*
 * Parses and checks the "name" or "folder/name" paths used inside a file store, and encodes them
 * for URLs. parse applies nameError to each part; a refused path keeps only its error, with folder
 * and name cleared.
 */
#include "platform/filestore/RemotePath.h"

#include <QUrl>

namespace vorn {

QString RemotePath::nameError(const QString &part)
{
    if (part.isEmpty())
        return QStringLiteral("empty name");
    if (part == u"." || part == u"..")
        return QStringLiteral("\"%1\" is not a name").arg(part);
    for (QChar c : part) {
        if (c == u'\\' || c == u'/')
            return QStringLiteral("separator in name \"%1\"").arg(part);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("control character in name");
    }
    return {};
}

RemotePath RemotePath::parse(const QString &text)
{
    RemotePath path;
    const qsizetype slash = text.indexOf(u'/');
    // Any second "/" refuses the path, so "a/b/c" and "a/b/" both fail. "/name" passes here but
    // then fails as an empty folder name.
    if (slash >= 0 && text.indexOf(u'/', slash + 1) >= 0) {
        path.m_error = QStringLiteral("more than one folder level in \"%1\"").arg(text);
        return path;
    }
    if (slash >= 0) {
        path.m_folder = text.left(slash);
        path.m_name = text.mid(slash + 1);
        path.m_error = nameError(path.m_folder);
    } else {
        path.m_name = text;
    }
    if (path.m_error.isEmpty())
        path.m_error = nameError(path.m_name);
    // After a refusal, toString() and toUrlPath() give empty results, never part of the refused
    // text.
    if (!path.m_error.isEmpty()) {
        path.m_folder.clear();
        path.m_name.clear();
    }
    return path;
}

QString RemotePath::toString() const
{
    return m_folder.isEmpty() ? m_name : m_folder + u'/' + m_name;
}

QByteArray RemotePath::toUrlPath() const
{
    const QByteArray name = QUrl::toPercentEncoding(m_name);
    // Folder and name are encoded separately, so the "/" that joins them stays literal.
    return m_folder.isEmpty() ? name : QUrl::toPercentEncoding(m_folder) + '/' + name;
}

} // namespace vorn
