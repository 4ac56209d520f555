#pragma once

#include "platform/db/DbError.h"

#include <QString>

namespace vorn {

// The cause of a database failure in the user's words ("数据库只读，不能保存。"); empty for
// a failure of no known kind.
QString dbFailureCause(DbFailure failure);

// Why an encrypted connection could not be made, from the engine's text: a server without
// encryption, a missing root certificate, or a certificate that does not verify.
QString encryptionCause(const QString &engineText);

// The message for a failed action: the window's own words for what failed ("保存失败!"),
// followed by the cause on a line of its own when it is known.
QString failureText(const QString &what, DbFailure failure);

// The message of a connection that did not open and the details behind it, from what the open
// said (Connection::openFailure() and its error text). A database this program cannot use
// (newer, or not upgraded) is named in the message itself, the engine's words behind it; an
// encrypted connection that could not be made says why; a damaged, read-only or locked file
// is named as such; anything else is "数据库连接失败！" with the driver's reason behind it (which
// never holds the connection string).
struct ConnectFailureMessage
{
    QString text;
    QString details;
};
ConnectFailureMessage connectFailureMessage(DbFailure openFailure, const QString &why);

} // namespace vorn
