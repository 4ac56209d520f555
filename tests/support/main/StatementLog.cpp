// Compiled into every database test: when VORN_STATEMENT_LOG names a folder, each distinct
// statement text the test sends is written there (one file per process, one line per
// statement: the engine, a tab, the text with backslashes and line breaks escaped), so that a
// later check can read what the module asks of each engine.
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

namespace {

struct StatementLog
{
    StatementLog()
    {
        const QString folder = qEnvironmentVariable("VORN_STATEMENT_LOG");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        file.setFileName(QDir(folder).filePath(
            QStringLiteral("%1.log").arg(QCoreApplication::applicationPid())));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        vorn::Connection::setStatementHook([this](vorn::Engine engine, const QString &sql) {
            QString line = vorn::engineName(engine) + QLatin1Char('\t') + sql;
            const QMutexLocker lock(&mutex);
            if (seen.contains(line))
                return;
            seen.insert(line);
            QString escaped = sql;
            escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                .replace(QLatin1Char('\r'), QLatin1String("\\r"));
            file.write((vorn::engineName(engine) + QLatin1Char('\t') + escaped + QLatin1Char('\n'))
                           .toUtf8());
            file.flush();
        });
    }
    QFile file;
    QMutex mutex;
    QSet<QString> seen;
};

StatementLog statementLog;

} // namespace
