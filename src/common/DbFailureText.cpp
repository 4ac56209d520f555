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
    case DbFailure::Schema: // its message says it in full
    case DbFailure::Other:
        break;
    }
    return QString();
}

QString failureText(const QString &what, DbFailure failure)
{
    const QString cause = dbFailureCause(failure);
    if (cause.isEmpty())
        return what;
    if (what.isEmpty())
        return cause;
    return what + QLatin1Char('\n') + cause;
}

} // namespace vorn
