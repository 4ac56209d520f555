#pragma once

#include "QtPrinters.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Shell.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

namespace vorn::test {

// Records every message box and answers from a script; unanswered questions get `fallback`.
// Installs itself for its lifetime.
class MessageRecorder : public MessageHandler
{
public:
    explicit MessageRecorder(MsgAnswer fallback = MsgAnswer::Ok);
    ~MessageRecorder() override;
    MsgAnswer show(const MessageRecord &message) override;

    void answerNext(MsgAnswer answer) { m_script.enqueue(answer); }
    // Runs as each message is shown, for a test to see the moment it is shown in (whether a
    // transaction is still open, say).
    void onShow(std::function<void(const MessageRecord &)> look) { m_look = std::move(look); }
    const QList<MessageRecord> &shown() const { return m_shown; }
    QStringList texts() const;
    QStringList details() const;
    bool empty() const { return m_shown.isEmpty(); }
    MessageRecord last() const { return m_shown.isEmpty() ? MessageRecord{} : m_shown.last(); }
    void clear() { m_shown.clear(); }

private:
    MessageHandler *m_previous;
    MsgAnswer m_fallback;
    QQueue<MsgAnswer> m_script;
    QList<MessageRecord> m_shown;
    std::function<void(const MessageRecord &)> m_look;
};

// The texts of the messages shown while `condition` held, such as a transaction still being
// open: a store's failure is told by its window only once the store has rolled back.
class MessagesShownWhile
{
public:
    MessagesShownWhile(MessageRecorder &recorder, std::function<bool()> condition)
        : m_recorder(recorder)
    {
        recorder.onShow([this, condition = std::move(condition)](const MessageRecord &m) {
            if (condition())
                m_texts << m.text;
        });
    }
    ~MessagesShownWhile() { m_recorder.onShow({}); }
    MessagesShownWhile(const MessagesShownWhile &) = delete;
    MessagesShownWhile &operator=(const MessagesShownWhile &) = delete;
    const QStringList &texts() const { return m_texts; }

private:
    MessageRecorder &m_recorder;
    QStringList m_texts;
};

// Chooses files for the user: the next scripted answer, or cancel (empty) when none is left.
class FileChooser : public FileDialogHandler
{
public:
    FileChooser();
    ~FileChooser() override;
    QString saveFileName(const QString &caption, const QString &proposedName, const QString &filter,
                         bool confirmOverwrite) override;
    QStringList openFileNames(const QString &caption, const QString &filter) override;
    QString existingFolder(const QString &caption) override;

    void chooseSave(const QString &path) { m_saves.enqueue(path); }
    void chooseFolder(const QString &path) { m_folders.enqueue(path); }
    void chooseOpen(const QStringList &paths) { m_opens.enqueue(paths); }
    struct Asked
    {
        QString caption, proposedName, filter;
        bool confirmOverwrite = false;
    };
    const QList<Asked> &asked() const { return m_asked; }

private:
    QQueue<QString> m_saves;
    QQueue<QStringList> m_opens;
    QQueue<QString> m_folders;
    QList<Asked> m_asked;
};

// Records what would have been opened or started.
class ShellRecorder : public ShellHandler
{
public:
    ShellRecorder();
    ~ShellRecorder() override;
    bool openFile(const QString &path) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
    // Paths that openFile fails on, as on a desktop where no program is set to open them;
    // they are not recorded as opened.
    QStringList unopenable;
    QStringList opened;
    QList<QStringList> started; // program first, then its arguments
};

} // namespace vorn::test
