/*
 * Each call goes to the installed ShellHandler when one is set, otherwise to QDesktopServices or
 * QProcess, and the result is returned unchanged; setHandler(nullptr) brings back the desktop
 * calls.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace vorn::Shell {

namespace {
ShellHandler *g_handler = nullptr;
}

bool openFile(const QString &path)
{
    if (g_handler)
        return g_handler->openFile(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (g_handler)
        return g_handler->startDetached(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void setHandler(ShellHandler *handler)
{
    g_handler = handler;
}

} // namespace vorn::Shell
