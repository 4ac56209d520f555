// The demo tour's message handler drops the offscreen platform's "does not support" warnings
// and hands every other message to the handler that was there before.
#include "QuietPlatform.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

QStringList received;

void record(QtMsgType, const QMessageLogContext &, const QString &text)
{
    received << text;
}

TEST(QuietPlatform, DropsOnlyThePlatformsNoticesAndPassesTheRestOn)
{
    qInstallMessageHandler(record);
    quietPlatformNotices();
    struct Case
    {
        QtMsgType type;
        QString text;
        bool passedOn;
    } const cases[] = {
        {QtWarningMsg, QStringLiteral("This plugin does not support raise()"), false},
        {QtWarningMsg, QStringLiteral("This plugin does not support setting window masks"), false},
        {QtWarningMsg, QStringLiteral("This plugin does not support propagateSizeHints()"), false},
        // Another warning, also one that only quotes the words, and the same words at another
        // level are not the platform's notice.
        {QtWarningMsg, QStringLiteral("QPainter::begin: Paint device returned engine == 0"), true},
        {QtWarningMsg, QStringLiteral("Printer says: This plugin does not support duplex"), true},
        {QtCriticalMsg, QStringLiteral("This plugin does not support raise()"), true},
        {QtInfoMsg, QStringLiteral("4 window kind(s) shown"), true},
    };
    for (const Case &c : cases) {
        received.clear();
        const QByteArray text = c.text.toUtf8();
        QMessageLogger logger;
        switch (c.type) {
        case QtWarningMsg:
            logger.warning("%s", text.constData());
            break;
        case QtCriticalMsg:
            logger.critical("%s", text.constData());
            break;
        default:
            logger.info("%s", text.constData());
            break;
        }
        EXPECT_EQ(received.join(QLatin1Char('\n')).toStdString(),
                  c.passedOn ? c.text.toStdString() : std::string())
            << c.text.toStdString();
    }
    qInstallMessageHandler(nullptr);
}

} // namespace
