/*
 * Chooses one connection string from the first source given, in the order standard input, file,
 * environment, command line, and refuses it with a reason when that source is unsafe or empty.
 * readGiven gathers the options and VORN_CONNECTION into a ConnectionSource and calls read, which
 * does all the checking. Once an earlier source is set, a later one is never looked at, so a bad
 * file is an error even when the environment holds a string.
 */
#include "ConnectionSource.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the text up to the first newline and trims it, so the trailing \r of a Windows line ending
// is dropped too.
QString firstLine(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return (end < 0 ? text : text.left(end)).trimmed();
}

} // namespace

bool ConnectionSource::holdsPassword(const QString &connectionString)
{
    // The key must start the string or follow a semicolon, with optional spaces around it: "Data
    // Source=x; PWD =y" matches, "MyPassword=y" does not.
    static const QRegularExpression key(QStringLiteral("(^|;)\\s*(password|pwd)\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    return key.match(connectionString).hasMatch();
}

ConnectionSource::Result ConnectionSource::read(QIODevice *standardInput) const
{
    Result out;
    if (fromStdin) {
        if (!standardInput || !standardInput->isReadable()) {
            out.error = QStringLiteral("standard input cannot be read");
            return out;
        }
        out.connectionString = firstLine(standardInput->readLine());
        if (out.connectionString.isEmpty())
            out.error = QStringLiteral("standard input gave no connection string");
        return out;
    }
    if (!file.isEmpty()) {
        struct stat st
        {
        };
        const QByteArray path = QFile::encodeName(file);
        // Directories and other non-regular files count as missing.
        if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            out.error = QStringLiteral("the connection file %1 does not exist").arg(file);
            return out;
        }
        // The file holds a password: nobody but its owner, who runs the host, may read it.
        if (st.st_uid != ::geteuid()) {
            out.error = QStringLiteral("the connection file %1 belongs to another user").arg(file);
            return out;
        }
        // Any group or other permission bit, even write or execute, refuses the file: mode 0600
        // passes, 0640 does not.
        if (st.st_mode & (S_IRWXG | S_IRWXO)) {
            out.error = QStringLiteral("the connection file %1 can be read by other users "
                                       "(chmod 600 it)")
                            .arg(file);
            return out;
        }
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("the connection file %1 cannot be read").arg(file);
            return out;
        }
        out.connectionString = firstLine(f.readAll());
        if (out.connectionString.isEmpty())
            out.error = QStringLiteral("the connection file %1 is empty").arg(file);
        return out;
    }
    // A blank or whitespace-only value counts as not given and falls through to the command line.
    if (!environment.trimmed().isEmpty()) {
        out.connectionString = environment.trimmed();
        return out;
    }
    if (!commandLine.isEmpty()) {
        // The error names the environment variable but never repeats the string itself.
        if (holdsPassword(commandLine)) {
            out.error =
                QStringLiteral(
                    "--connection would show the password to every user in the process list; give "
                    "the string in %1, --connection-file or --connection-stdin")
                    .arg(QString::fromLatin1(environmentVariable()));
            return out;
        }
        out.connectionString = commandLine;
    }
    // When nothing is given, the result has an empty string and no error.
    return out;
}

ConnectionSource::Result ConnectionSource::readGiven(const QString &commandLine,
                                                     const QString &file, bool fromStdin)
{
    ConnectionSource source;
    source.commandLine = commandLine;
    source.file = file;
    source.fromStdin = fromStdin;
    source.environment = qEnvironmentVariable(environmentVariable());
    QFile standardInput;
    // Standard input is opened only when it is the chosen source; otherwise read receives an
    // unopened device that it never touches.
    if (fromStdin)
        standardInput.open(stdin, QIODevice::ReadOnly);
    return source.read(&standardInput);
}
