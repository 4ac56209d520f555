// Prints, one per line (escaped as the statement log escapes them), the statements the module
// sends only on SQL Server: the server's procedures as the module calls them, its clock, the
// upgrade lock and the import's insert. No SQL Server runs here, so the connection is one that
// cannot open (port 0 fails before any network use); each routine's text is taken as it is
// handed to the connection.
#include "archive/ProductImport.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "server/SchemaUpgrade.h"
#include "server/Server.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace vorn;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList statements;
    Connection::setStatementHook([&](Engine engine, const QString &sql) {
        if (engine == Engine::SqlServer)
            statements << sql;
    });
    Connection connection;
    connection.open(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,0;"
                                   "Initial Catalog=vorn;User ID=vorn;Password=unused"));
    if (connection.engine() != Engine::SqlServer) {
        std::fprintf(stderr, "the connection string was not read as SQL Server's\n");
        return 1;
    }
    Server &server = Server::of(connection);
    Query query(&connection);
    const QList<std::function<void()>> routines{
        [&] { server.getMaxBH(query, QStringLiteral("CP"), QStringLiteral("CP_Type"), 4, 1); },
        [&] {
            server.getMaxBHBlock(query, QStringLiteral("CY"), QStringLiteral("CP_YDang"), 7, 3);
        },
        [&] { server.selectProducts(query, QString(), 0, QStringLiteral("CP0001")); },
        [&] { server.selectProducts(query, QStringLiteral("CT%"), 2, QString()); },
        [&] {
            server.selectSampleTakings(query, QString(), QStringLiteral("2026-01-01"),
                                       QStringLiteral("2026-12-31"), 0);
        },
        [&] {
            server.prepareServerClock(query);
            query.open();
        },
    };
    for (const auto &routine : routines) {
        const qsizetype before = statements.size();
        try {
            routine();
        } catch (const std::exception &) {
            // The connection cannot open; the statement was handed over all the same.
        }
        if (statements.size() == before) {
            std::fprintf(stderr, "a routine handed no statement to the connection\n");
            return 1;
        }
    }
    statements << SchemaUpgrade::lockStatement(Engine::SqlServer, 5000)
               << ProductImport::insertStatement(Engine::SqlServer);
    QTextStream out(stdout);
    statements.removeDuplicates();
    for (QString sql : statements) {
        sql.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        out << sql << '\n';
    }
    return 0;
}
