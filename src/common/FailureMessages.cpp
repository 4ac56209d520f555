/*
 * Shows a store's failure in two steps, the failed routine's own message and then the window's.
 * The failure's kind chooses the title, the icon and whether the cause joins the text.
 */
#include "FailureMessages.h"

#include "DbFailureText.h"
#include "platform/ui/Messages.h"

namespace vorn {

namespace {

MsgIcon iconOf(DbFailure failure)
{
    // Only a failure of no known kind shows without an icon; every known kind gets the warning
    // icon.
    return failure == DbFailure::Other ? MsgIcon::None : MsgIcon::Warning;
}

// The message the routine beneath the store would have shown where it failed.
void tellRoutineFailure(const StoreFailure &failure)
{
    const QString routineTitle = QStringLiteral("提示信息");
    switch (failure.kind) {
    case StoreFailure::Kind::None:
    case StoreFailure::Kind::Database:
        // A store's own failed statement has no routine message; its cause is shown with the
        // window's words in tellFailure.
        return;
    case StoreFailure::Kind::SerialNumber:
        Messages::information(routineTitle, failure.words);
        return;
    case StoreFailure::Kind::ServerDate:
        Messages::show(MsgIcon::None, routineTitle, failure.words, MsgButtons::Ok);
        return;
    case StoreFailure::Kind::CopyBack:
        Messages::show(iconOf(failure.failure), QStringLiteral("提示"),
                       failureText(failure.words, failure.failure), MsgButtons::Ok, failure.detail);
        return;
    }
}

} // namespace

void tellFailure(const QString &title, const QString &what, const StoreFailure &failure)
{
    tellRoutineFailure(failure);
    if (what.isEmpty())
        return;
    if (failure.kind == StoreFailure::Kind::Database)
        Messages::show(iconOf(failure.failure), title, failureText(what, failure.failure),
                       MsgButtons::Ok, failure.detail);
    else
        Messages::plain(title, what); // the routine's message has said why
}

} // namespace vorn
