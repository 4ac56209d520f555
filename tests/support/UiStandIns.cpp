/*
 * Test doubles for message boxes, file dialogs and shell actions. Each installs itself as the
 * process-wide handler when constructed and uninstalls itself when destroyed. Each records every
 * request it gets and answers from queues that a test fills beforehand. MessageRecorder restores
 * whichever handler was installed before it, so recorders nested in last-in, first-out order
 * unwind correctly; FileChooser and ShellRecorder reset the handler to null instead.
 */
#include "UiStandIns.h"

namespace vorn::test {

MessageRecorder::MessageRecorder(MsgAnswer fallback)
    : m_previous(Messages::handler()), m_fallback(fallback)
{
    Messages::setHandler(this);
}

MessageRecorder::~MessageRecorder()
{
    Messages::setHandler(m_previous);
}

// The message is recorded and the onShow callback runs before any answer is chosen, so both also
// see messages that are answered from the script.
MsgAnswer MessageRecorder::show(const MessageRecord &message)
{
    m_shown.append(message);
    if (m_look)
        m_look(message);
    if (!m_script.isEmpty())
        return m_script.dequeue();
    // With the script empty, a YesNo question under the default Ok fallback is answered Yes; a
    // recorder built with No answers No.
    if (message.buttons == MsgButtons::YesNo && m_fallback == MsgAnswer::Ok)
        return MsgAnswer::Yes;
    return m_fallback;
}

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const MessageRecord &m : m_shown)
        out << m.text;
    return out;
}

QStringList MessageRecorder::details() const
{
    QStringList out;
    for (const MessageRecord &m : m_shown)
        out << m.detail;
    return out;
}

FileChooser::FileChooser()
{
    FileDialogs::setHandler(this);
}

FileChooser::~FileChooser()
{
    FileDialogs::setHandler(nullptr);
}

QString FileChooser::saveFileName(const QString &caption, const QString &proposedName,
                                  const QString &filter, bool confirmOverwrite)
{
    // Every call is recorded, including those answered by cancel. Open and folder calls record an
    // empty proposedName and a false confirmOverwrite.
    m_asked.append({caption, proposedName, filter, confirmOverwrite});
    return m_saves.isEmpty() ? QString() : m_saves.dequeue();
}

QStringList FileChooser::openFileNames(const QString &caption, const QString &filter)
{
    m_asked.append({caption, QString(), filter, false});
    return m_opens.isEmpty() ? QStringList() : m_opens.dequeue();
}

QString FileChooser::existingFolder(const QString &caption)
{
    m_asked.append({caption, QString(), QString(), false});
    return m_folders.isEmpty() ? QString() : m_folders.dequeue();
}

ShellRecorder::ShellRecorder()
{
    Shell::setHandler(this);
}

ShellRecorder::~ShellRecorder()
{
    Shell::setHandler(nullptr);
}

bool ShellRecorder::openFile(const QString &path)
{
    // A refused path returns false and is left out of opened.
    if (unopenable.contains(path))
        return false;
    opened << path;
    return true;
}

bool ShellRecorder::startDetached(const QString &program, const QStringList &arguments)
{
    started << (QStringList{program} + arguments);
    return true;
}

} // namespace vorn::test
