/*
 * Shows the user that a database statement is waiting on a busy database. One instance is
 * registered as the Connection's busy observer. It gets waiting() calls with the milliseconds
 * waited and returns false to cancel, and it gets waitEnded() when the wait is over. The cursor
 * changes on the first call; from ProgressAfterMs on, an application-modal, cancellable progress
 * dialog appears.
 */
#include "BusyIndicator.h"

#include <QApplication>
#include <QProgressDialog>

namespace vorn {

void BusyIndicator::install()
{
    // A single static instance. It is set as the observer only when none is set yet and the
    // application is a QApplication; otherwise install does nothing.
    static BusyIndicator indicator;
    if (!Connection::busyObserver() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        Connection::setBusyObserver(&indicator);
}

bool BusyIndicator::waiting(qint64 waitedMs)
{
    if (!m_cursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursor = true;
    }
    // Made at most once per wait; waitEnded removes it.
    if (!m_progress && waitedMs >= ProgressAfterMs) {
        auto *progress = new QProgressDialog(QApplication::activeWindow());
        progress->setObjectName(QStringLiteral("BusyProgress"));
        progress->setWindowTitle(QStringLiteral("提示"));
        progress->setCancelButtonText(QStringLiteral("取消"));
        progress->setRange(0, 0); // no end known
        progress->setMinimumDuration(0);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Modal, so that nothing else reaches the database while this statement waits.
        progress->setWindowModality(Qt::ApplicationModal);
        m_progress = progress;
        progress->show();
    }
    if (m_progress) {
        m_progress->setLabelText(QStringLiteral("数据库正忙：另一程序正在写入，正在等待……（%1 秒）")
                                     .arg(waitedMs / 1000));
        // Events are let through for at most 20 ms, so the cancel button answers.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A cancel is reported to the caller by returning false.
        if (m_progress && m_progress->wasCanceled())
            return false;
    } else {
        // Painting only: no click may start another statement on this connection.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    return true;
}

void BusyIndicator::waitEnded()
{
    if (m_progress) {
        m_progress->hide();
        // Deleted later rather than at once. The pointer is cleared so that the next wait makes a
        // fresh dialog.
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
}

} // namespace vorn
