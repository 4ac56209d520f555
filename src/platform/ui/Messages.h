#pragma once

#include <QString>

class QWidget;

namespace vorn {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageRecord
{
    MsgIcon icon = MsgIcon::None;
    QString title;
    QString text;
    MsgButtons buttons = MsgButtons::Ok;
    // The technical text behind the message (an engine's error), behind the box's "details"
    // button; never a connection string or a password.
    QString detail;
};

// Shows a message and returns the answer. Production shows a QMessageBox; tests install a
// stand-in that records what was shown and answers from a script.
class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    virtual MsgAnswer show(const MessageRecord &message) = 0;
};

namespace Messages {

MsgAnswer show(MsgIcon icon, const QString &title, const QString &text,
               MsgButtons buttons = MsgButtons::Ok, const QString &detail = QString());
inline void information(const QString &title, const QString &text)
{
    show(MsgIcon::Information, title, text);
}
inline void plain(const QString &title, const QString &text)
{
    show(MsgIcon::None, title, text);
}
inline void warning(const QString &title, const QString &text)
{
    show(MsgIcon::Warning, title, text);
}
inline void error(const QString &title, const QString &text)
{
    show(MsgIcon::Error, title, text);
}
inline MsgAnswer question(const QString &title, const QString &text,
                          MsgButtons buttons = MsgButtons::YesNo)
{
    return show(MsgIcon::Question, title, text, buttons);
}

// nullptr restores the message boxes.
void setHandler(MessageHandler *handler);
MessageHandler *handler();

} // namespace Messages

} // namespace vorn
