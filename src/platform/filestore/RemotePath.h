#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// A file's place in a file store, relative to the account's start folder: "name" or
// "folder/name" (folders separated by "/", never "\"). Only this shape is accepted, because
// remote names are built from data: an empty part, ".", "..", a backslash, a second folder
// level or a control character (which could end an FTP command line) makes the path invalid.
class RemotePath
{
public:
    static RemotePath parse(const QString &text);

    bool isValid() const { return m_error.isEmpty(); }
    // Why the path was refused; empty for a valid path.
    QString error() const { return m_error; }

    QString folder() const { return m_folder; } // empty when the file lies at the top
    QString name() const { return m_name; }
    QString toString() const;
    // Each part percent-encoded as UTF-8 (everything but letters, digits and "-._~"), joined
    // by "/": safe to append to a URL, with no ";type=" or "#" that a URL parser would read.
    QByteArray toUrlPath() const;

    // The check for one folder or file name, for folder names from settings too.
    static QString nameError(const QString &part);

private:
    QString m_folder;
    QString m_name;
    QString m_error;
};

} // namespace vorn
