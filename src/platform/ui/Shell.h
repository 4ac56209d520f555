#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// Opening a file with the desktop's default program, and starting a hidden command without
// waiting for it. Tests install a stand-in that records the calls.
class ShellHandler
{
public:
    virtual ~ShellHandler() = default;
    virtual bool openFile(const QString &path) = 0;
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

namespace Shell {

bool openFile(const QString &path);
bool startDetached(const QString &program, const QStringList &arguments);
void setHandler(ShellHandler *handler);

} // namespace Shell

} // namespace vorn
