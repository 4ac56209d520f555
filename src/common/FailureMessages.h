#pragma once

#include "StoreFailure.h"

#include <QString>

namespace vorn {

// Tells the user what a store's failure was, once the store has rolled back: first the
// message of the routine that failed beneath it, in that routine's words ("无法生成流水号(CP)"
// under "提示信息", "设置Cds保存信息失败!" with its cause), then the window's own `what`
// ("区最大号失败！", "保存失败!") under `title`. A failed statement of the store's own has no
// routine's message: the cause follows `what` on a line of its own and the engine's text is
// behind the details (never a connection string: the drivers' texts do not carry it). An
// empty `what` shows only the routine's message.
void tellFailure(const QString &title, const QString &what, const StoreFailure &failure);

} // namespace vorn
