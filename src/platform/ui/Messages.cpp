/*
 * Every message goes through show. It is logged first, unless it is a question. It then goes to
 * the handler installed with setHandler if there is one, and otherwise becomes a modal QMessageBox
 * whose pressed button maps back to an MsgAnswer. The handler pointer is module-wide state that is
 * not owned here; it stays in use until setHandler replaces it.
 */
#include "Messages.h"

#include "platform/text/ModuleLog.h"

#include <QApplication>
#include <QMessageBox>

namespace vorn::Messages {

namespace {

MessageHandler *g_handler = nullptr;

MsgAnswer showBox(const MessageRecord &m)
{
    // The active window becomes the parent, so the box sits over it; with no active window the box
    // is top-level.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(m.title);
    box.setText(m.text);
    if (!m.detail.isEmpty())
        box.setDetailedText(m.detail);
    switch (m.icon) {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (m.buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // Any result other than Ok, Yes or No, Cancel included, is read as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        return MsgAnswer::Cancel;
    }
}

// What the user was told goes to the log too, for whoever helps them later; a question is a
// choice, not an event, and stays out.
void record(const MessageRecord &m)
{
    if (m.icon == MsgIcon::Question)
        return;
    // Anything that is neither an error nor a warning, MsgIcon::None included, is logged at
    // information level.
    const ModuleLog::Level level = m.icon == MsgIcon::Error     ? ModuleLog::Level::Error
                                   : m.icon == MsgIcon::Warning ? ModuleLog::Level::Warning
                                                                : ModuleLog::Level::Information;
    ModuleLog::write(level, m.title + QStringLiteral(": ") + m.text, m.detail);
}

} // namespace

MsgAnswer show(MsgIcon icon, const QString &title, const QString &text, MsgButtons buttons,
               const QString &detail)
{
    const MessageRecord m{icon, title, text, buttons, detail};
    // Logging comes before the handler or the box, so a message is recorded even when a test
    // handler answers it.
    record(m);
    if (g_handler)
        return g_handler->show(m);
    return showBox(m);
}

void setHandler(MessageHandler *handler)
{
    g_handler = handler;
}

MessageHandler *handler()
{
    return g_handler;
}

} // namespace vorn::Messages
