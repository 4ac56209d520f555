// Draws serial numbers of the category series in a process of its own, as a second
// workstation would: each draw in a transaction that also writes a category with that key.
// Every `rollback-every`-th transaction is rolled back instead, giving its number back.
//
//   serial_drawer --connection "<OLE DB string>" --count 500 --out numbers.txt [--rollback-every 7]
//
// The numbers of the committed transactions go to the output file, one a line.
#include "platform/db/DbError.h"
#include "server/EngineSetup.h"
#include "server/Server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

using namespace vorn;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption connectionOpt(
        QStringLiteral("connection"), QStringLiteral("OLE DB string"), QStringLiteral("string"));
    const QCommandLineOption countOpt(QStringLiteral("count"), QStringLiteral("numbers to keep"),
                                      QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("output file"),
                                    QStringLiteral("file"));
    const QCommandLineOption rollbackOpt(QStringLiteral("rollback-every"),
                                         QStringLiteral("roll back every n-th draw (0: never)"),
                                         QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({connectionOpt, countOpt, outOpt, rollbackOpt});
    parser.process(app);

    installEngineSetup();
    Connection connection;
    QString error;
    if (!connection.open(parser.value(connectionOpt), &error)) {
        std::fprintf(stderr, "serial_drawer: %s\n", qPrintable(error));
        return 2;
    }
    QFile out(parser.value(outOpt));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "serial_drawer: cannot write %s\n", qPrintable(out.fileName()));
        return 2;
    }
    const int count = parser.value(countOpt).toInt();
    const int rollbackEvery = parser.value(rollbackOpt).toInt();
    int kept = 0;
    int attempt = 0;
    try {
        while (kept < count) {
            ++attempt;
            connection.beginTransaction();
            Query q(&connection);
            Server::of(connection)
                .getMaxBH(q, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1);
            if (q.isEmpty())
                throw DbError(QStringLiteral("no number"));
            q.first();
            const QString number = q.fieldText(u"MaxBH");
            QSqlQuery insert(connection.database());
            insert.prepare(QStringLiteral("insert into CP_Type (CPID, CPParent, CPLevel, CPName)"
                                          " values (?, '-1', 0, ?)"));
            insert.addBindValue(number);
            insert.addBindValue(QStringLiteral("drawn %1").arg(attempt));
            if (!insert.exec())
                throw DbError(insert.lastError().text());
            if (rollbackEvery > 0 && attempt % rollbackEvery == 0) {
                connection.rollback();
                continue;
            }
            connection.commit();
            out.write(number.toUtf8() + '\n');
            ++kept;
        }
    } catch (const DbError &e) {
        connection.rollback();
        std::fprintf(stderr, "serial_drawer: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
