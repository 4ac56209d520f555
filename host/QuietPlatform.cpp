/*
 * Filters Qt's log stream: a handler installed in front of the earlier one drops warnings
 * beginning "This plugin does not support " and forwards every other message.
 */
#include "QuietPlatform.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;

void dropPlatformNotices(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support ")))
        return;
    // With no earlier handler, the message is formatted with Qt's message pattern and printed to
    // standard error.
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

void quietPlatformNotices()
{
    const QtMessageHandler before = qInstallMessageHandler(dropPlatformNotices);
    // A second call must not make the handler its own predecessor.
    if (before != dropPlatformNotices)
        previousHandler = before;
}
