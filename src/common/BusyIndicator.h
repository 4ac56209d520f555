#pragma once

#include "platform/db/Connection.h"

#include <QPointer>

class QProgressDialog;

namespace vorn {

// Shows the user that the module waits for a database lock held by another program: a busy
// cursor at once, and after a moment a progress window whose 取消 gives the wait up (the
// statement then fails as busy and the window says so). The windows stay painted meanwhile.
class BusyIndicator : public BusyObserver
{
public:
    // Installs the one indicator of the process (again: nothing).
    static void install();

    // How long a wait runs under the busy cursor alone before the progress window shows.
    static constexpr qint64 ProgressAfterMs = 800;

    bool waiting(qint64 waitedMs) override;
    void waitEnded() override;

private:
    bool m_cursor = false;
    QPointer<QProgressDialog> m_progress;
};

} // namespace vorn
