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

} // namespace vorn
