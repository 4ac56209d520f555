/*
 * Turns database failures into the user's words: a cause for each failure kind, a finer cause for
 * a refused encryption taken from the engine's text, and a window's message joined with its cause.
 * connectFailureMessage combines these for a connection that did not open, and splits a schema
 * failure's own text into message and details.
 */
#include "DbFailureText.h"

namespace vorn {

QString dbFailureCause(DbFailure failure)
{
    switch (failure) {
    case DbFailure::ReadOnly:
        return QStringLiteral("数据库只读，不能保存。");
    case DbFailure::Busy:
        return QStringLiteral("数据库正忙：另一程序正在写入，请稍后再试。");
    case DbFailure::Corrupt:
        return QStringLiteral("数据库文件已损坏，无法读取。");
    case DbFailure::Connection:
        return QStringLiteral("数据库连接失败！");
    case DbFailure::TooLong:
        return QStringLiteral("内容超过了可保存的长度。");
    case DbFailure::Encryption:
        // Without the engine's text, the general encryption cause is given; encryptionCause picks
        // a finer one only when it has that text.
        return encryptionCause(QString());
    case DbFailure::Schema: // its message says it in full
    case DbFailure::Other:
        break;
    }
    return QString();
}

QString encryptionCause(const QString &engineText)
{
    // Which of libpq's refusals it was: the remedy differs (the server's settings, the root
    // certificate's file, or the certificate itself).
    if (engineText.contains(QLatin1String("does not support SSL")))
        return QStringLiteral(
            "无法建立加密连接：数据库服务器不提供加密连接，本连接要求加密（Encrypt=yes）。");
    // Tested before the plain "certificate" check below, which would also match this text and give
    // the wrong remedy.
    if (engineText.contains(QLatin1String("root certificate file")))
        return QStringLiteral(
            "无法建立加密连接：找不到验证服务器所用的根证书文件（VORN.ini [Database] "
            "RootCertificate）。");
    if (engineText.contains(QLatin1String("certificate")))
        return QStringLiteral(
            "无法建立加密连接：服务器的证书无法验证（不是所设根证书签发的，或与服务器名称不符）。");
    return QStringLiteral("无法建立加密连接，请检查服务器的加密设置。");
}

QString failureText(const QString &what, DbFailure failure)
{
    const QString cause = dbFailureCause(failure);
    // Only a known cause is appended: what "保存失败!" with Busy gives "保存失败!", a line break, then the
    // busy cause; with Other it stays "保存失败!".
    if (cause.isEmpty())
        return what;
    if (what.isEmpty())
        return cause;
    return what + QLatin1Char('\n') + cause;
}

ConnectFailureMessage connectFailureMessage(DbFailure openFailure, const QString &why)
{
    const QString failed = QStringLiteral("数据库连接失败！");
    if (openFailure == DbFailure::Schema) {
        const qsizetype end = why.indexOf(QLatin1Char('\n'));
        // The first line is the message and the rest the details: "A\nB" gives ("A", "B"); with no
        // line break, left(-1) keeps the whole text and the details are empty.
        return {why.left(end), end < 0 ? QString() : why.mid(end + 1)};
    }
    const DbFailure failure = DbError::classify(QString(), why);
    if (failure == DbFailure::Connection)
        return {failed, why};
    if (failure == DbFailure::Encryption)
        return {failed + QLatin1Char('\n') + encryptionCause(why), why};
    return {failureText(failed, failure), why};
}

} // namespace vorn
