#pragma once

#include "platform/db/Connection.h"
#include "platform/db/NumberText.h"

#include <QStringList>

namespace vorn {

// The module's tables on each engine. The scripts are the files db/sqlite/schema.sql,
// db/postgresql/schema.sql and db/sqlserver/schema.sql, compiled into the library so that a
// new SQLite file gets its tables without any file beside the program.
class Schema
{
public:
    // The tables every window relies on, the serial-number counters included.
    static QStringList tableNames();

    // The script of an engine's schema as it stands in db/.
    static QString script(Engine engine);

    // The statements of a script: split at semicolons that end a statement (outside quotes,
    // dollar-quoted bodies and comments), or at GO lines for SQL Server; comment-only pieces
    // are dropped.
    static QStringList statements(const QString &script, Engine engine);

    // True when every table of tableNames() exists.
    static bool isInstalled(Connection &connection);

    // Runs the engine's script in one transaction; the script only adds what is missing.
    // A SQLite file is put into write-ahead-log mode first. Throws DbError on failure (and
    // rolls back).
    static void create(Connection &connection);

    // Creates the schema when a table is missing; nothing otherwise.
    static void ensure(Connection &connection);

    // What a column can hold, as the schema declares it (text length, integer, decimal
    // precision and scale); the one place the editors, input boxes and stores take their
    // limits from, so that every engine takes the same values. Unknown for a column the
    // schema does not declare. Names without regard to case.
    static ColumnCapacity capacity(const QString &table, const QString &column);
    // The same read from one engine's script, for comparing the engines.
    static ColumnCapacity capacity(Engine engine, const QString &table, const QString &column);
};

} // namespace vorn
