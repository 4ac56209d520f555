#include "platform/text/ModuleLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vorn::ModuleLog {

namespace {

QMutex g_mutex;
QString g_file;
qint64 g_limit = qint64(1) << 20;

QString levelName(Level level)
{
    switch (level) {
    case Level::Information:
        return QStringLiteral("信息");
    case Level::Warning:
        return QStringLiteral("警告");
    case Level::Error:
        return QStringLiteral("错误");
    }
    return QString();
}

// One entry, one line: a reader greps the log and a line never loses its date.
QString oneLine(const QString &text)
{
    QString line = text.trimmed();
    line.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    line.replace(QLatin1Char('\n'), QLatin1String(" / "));
    line.replace(QLatin1Char('\r'), QLatin1String(" / "));
    return line;
}

} // namespace

QString masked(const QString &text)
{
    // Password=…; Pwd=…; in a connection string (to the next ';' or the end, quoted or not), and
    // the user:password@ of an address.
    static const QRegularExpression keyValue(
        QStringLiteral(R"(\b(password|pwd|passwd)\s*=\s*("[^"]*"|'[^']*'|[^;\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression account(QStringLiteral(R"(\b([a-z][a-z0-9+.-]*://)[^/@\s]+@)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(keyValue, QStringLiteral("\\1=***"));
    out.replace(account, QStringLiteral("\\1***@"));
    return out;
}

QString file()
{
    QMutexLocker lock(&g_mutex);
    if (!g_file.isEmpty())
        return g_file;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/vorn/vorn.log");
}

void setFile(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_file = path;
}

qint64 limit()
{
    QMutexLocker lock(&g_mutex);
    return g_limit;
}

void setLimit(qint64 bytes)
{
    QMutexLocker lock(&g_mutex);
    g_limit = bytes;
}

void write(Level level, const QString &what, const QString &detail)
{
    const QString path = file();
    const qint64 max = limit();
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral(" [") + levelName(level) + QStringLiteral("] ") +
                   oneLine(masked(what));
    if (!detail.trimmed().isEmpty())
        line += QStringLiteral(" | ") + oneLine(masked(detail));
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();

    // A log that cannot be written costs the user nothing: the message was shown already.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QMutexLocker lock(&g_mutex);
    // Two host programs of one user may write at once; the lock file keeps a rotation from
    // losing the other's line.
    QLockFile guard(path + QStringLiteral(".lock"));
    guard.setStaleLockTime(5000);
    if (!guard.tryLock(2000))
        return;
    if (QFileInfo(path).size() + bytes.size() > max && QFileInfo::exists(path)) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(bytes);
}

} // namespace vorn::ModuleLog
