#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace vorn {

// The version of the module's schema that a database holds (the one row of SY_Version), and
// the upgrade of an older database to the program's own. The program's version is the number
// of its upgrade scripts (db/<engine>/upgrade/NNN.sql): script n takes version n - 1 to n and
// records n, so a database made before the schema had a version counts as version 0.
class SchemaUpgrade
{
public:
    // The table that holds the version, kept apart from Schema::tableNames(): it carries no
    // data of the windows.
    static QString versionTable();
    // What databaseVersion() gives for a database without any table of the module.
    static constexpr int NoSchema = -1;
    // The key of PostgreSQL's advisory lock under which an upgrade runs (and its sp_getapplock
    // resource on SQL Server): whoever comes second waits for the first to finish.
    static constexpr qint64 LockKey = 0x564F524E; // "VORN"
    // The statement that takes that lock inside the upgrade's transaction, waiting at most
    // busyTimeoutMs; empty for SQLite, whose write transaction is the lock.
    static QString lockStatement(Engine engine, int busyTimeoutMs);

    // The upgrade scripts of an engine, as compiled in, in number order.
    static QStringList scripts(Engine engine);
    // The version of this program's schema.
    static int programVersion();

    // The version the database holds: SY_Version's number, 0 when the module's tables are
    // there without it, NoSchema when none of them is.
    static int databaseVersion(Connection &connection);

    // Compares the database's version with the program's (that of `upgrades`, one script a
    // version). A database of the program's version, or without the module's tables, is left
    // alone. A newer one is refused without a write. An older one is upgraded: a SQLite file
    // is first copied beside itself (backupPath), then the scripts it lacks run in one
    // transaction under a lock, and a connection that comes second waits, reads the version
    // again and finds nothing left to do. Throws DbError (DbFailure::Schema, a message in the
    // user's words) when the database is newer, cannot be written or upgraded by this
    // connection, or an upgrade fails; the database is then as it was. A lock not granted in
    // time throws as busy.
    static void bringUpToDate(Connection &connection, const QStringList &upgrades);
    static void bringUpToDate(Connection &connection);
    // The same with the version this connection has just read (databaseVersion's answer), as
    // a server reads it with the session's settings in one statement.
    static void bringUpToDate(Connection &connection, int readVersion);

    // The copy of a SQLite file made before it is upgraded from `version`: "vorn.db.v0.bak"
    // beside "vorn.db", or "vorn.db.v0-2.bak" and so on when that is taken, so that an earlier
    // copy is never overwritten.
    static QString backupPath(const QString &databaseFile, int version);

private:
    static void bringUpToDate(Connection &connection, const QStringList &upgrades, int found);
};

} // namespace vorn
