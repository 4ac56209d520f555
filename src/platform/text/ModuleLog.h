#pragma once

#include <QString>

namespace vorn {

// The log a person helping a user asks for: what the module told the user went wrong, its cause
// and the engine's text, one line each, in vorn.log of the user's data folder
// (~/.local/share/vorn/vorn.log). It stays small: past its limit the file becomes vorn.log.1
// (replacing an older one) and a new one begins, so the two together hold at most twice the limit.
// Connection strings and passwords never reach it: whatever looks like one is masked.
namespace ModuleLog {

enum class Level { Information, Warning, Error };

void write(Level level, const QString &what, const QString &detail = QString());

// The file written to, and the size at which it is rotated. Tests point it elsewhere.
QString file();
void setFile(const QString &path); // empty: the user's data folder
qint64 limit();
void setLimit(qint64 bytes);

// The text with passwords, connection strings' secrets and the accounts of addresses masked.
QString masked(const QString &text);

} // namespace ModuleLog

} // namespace vorn
