/*
 * Picks the engine's implementation for a connection, or a replacement that replace has put in its
 * place. It also gives the default drawNumber and getMaxBHBlock, which read numbers from
 * getMaxBH's result row. The replacements live in one process-wide map, and both of and replace
 * take its mutex. Each engine's own server is a function-local static made on first use.
 */
#include "Server.h"

#include "PostgresServer.h"
#include "SqlServerServer.h"
#include "SqliteServer.h"
#include "platform/db/DbError.h"
#include "platform/pinyin/PinyinInitials.h"

#include <QHash>
#include <QMutex>

namespace vorn {

namespace {

struct Replacements
{
    QMutex mutex;
    QHash<int, Server *> servers;
};

Replacements &replacements()
{
    static Replacements r;
    return r;
}

} // namespace

Server &Server::of(Connection &connection)
{
    static SqliteServer sqlite;
    static PostgresServer postgres;
    static SqlServerServer sqlServer;
    {
        Replacements &r = replacements();
        QMutexLocker lock(&r.mutex);
        // A replacement wins over the engine's own server; the lock is released before the switch,
        // since the statics need none.
        if (Server *s = r.servers.value(int(connection.engine()), nullptr))
            return *s;
    }
    switch (connection.engine()) {
    case Engine::SQLite:
        return sqlite;
    case Engine::PostgreSQL:
        return postgres;
    case Engine::SqlServer:
        return sqlServer;
    // None falls out of the switch to the throw below.
    case Engine::None:
        break;
    }
    throw DbError(QStringLiteral("The connection has no database engine"));
}

Server &Server::of(Query &query)
{
    if (!query.connection())
        throw DbError(QStringLiteral("The query has no connection"));
    return of(*query.connection());
}

QString Server::drawNumber(Query &query, const QString &prefix, const QString &tableName,
                           int number, int flag)
{
    getMaxBH(query, prefix, tableName, number, flag);
    // An unknown series leaves no row, so the answer is empty rather than a read of a missing
    // field.
    if (query.isEmpty())
        return {};
    query.first();
    return query.fieldText(u"MaxBH").trimmed();
}

QStringList Server::getMaxBHBlock(Query &query, const QString &prefix, const QString &tableName,
                                  int number, int count)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i) {
        const QString n = drawNumber(query, prefix, tableName, number, 1);
        // One empty draw empties the whole block and drops the numbers already drawn, so the
        // caller gets all count numbers or none. A count of 0 or less gives an empty list.
        if (n.isEmpty())
            return {};
        numbers << n;
    }
    // The query is closed only when every draw succeeds; after an empty draw it stays on
    // getMaxBH's result.
    query.close();
    return numbers;
}

Server *Server::replace(Engine engine, Server *server)
{
    Replacements &r = replacements();
    QMutexLocker lock(&r.mutex);
    // Returns the former entry so that a test can restore it by passing it back in.
    Server *previous = r.servers.value(int(engine), nullptr);
    if (server)
        r.servers.insert(int(engine), server);
    else
        r.servers.remove(int(engine));
    return previous;
}

QString pinyinInitialsOf(const QString &text)
{
    return pinyinInitials(text);
}

QString categoryTreeOrderBy()
{
    return QStringLiteral("order by CPLevel, case when CPOrder is null then 0 else 1 end, CPOrder, "
                          "CPName");
}

} // namespace vorn
