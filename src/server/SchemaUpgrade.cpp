#include "SchemaUpgrade.h"

#include "Schema.h"
#include "SchemaScripts.h"
#include "platform/db/DbError.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace vorn {

namespace {

QStringList listOf(const char *const *scripts)
{
    QStringList out;
    for (; *scripts; ++scripts)
        out << QString::fromUtf8(*scripts);
    return out;
}

// "（数据库 0，本程序 1）": both versions, in every message about them.
QString versions(int database, int program)
{
    return QStringLiteral("（数据库 %1，本程序 %2）").arg(database).arg(program);
}

DbError refusal(const QString &text)
{
    return DbError(text, DbFailure::Schema);
}

DbError newerRefusal(int database, int program)
{
    return refusal(QStringLiteral("数据库版本高于本程序") + versions(database, program) +
                   QStringLiteral("，请升级本程序。"));
}

// Runs one statement of an upgrade. A statement refused for want of a right (creating or
// altering a table the user does not own) is told as such, not as a fault of the script.
void runUpgradeStatement(Connection &connection, const QString &sql, int database, int program)
{
    connection.noteStatement(sql);
    QSqlQuery q(connection.database());
    if (connection.run([&] { return q.exec(sql); }))
        return;
    const QSqlError error = q.lastError();
    const bool noRight = error.nativeErrorCode() == QLatin1String("42501") || // PostgreSQL
                         DbError(error).failure() == DbFailure::ReadOnly;
    if (noRight)
        throw refusal(QStringLiteral("数据库需要升级") + versions(database, program) +
                      QStringLiteral("，但当前用户没有修改数据库结构的权限，数据库未作改动。"
                                     "请由数据库的所有者先用本程序连接一次，以完成升级。") +
                      QLatin1Char('\n') + error.text());
    throw DbError(error);
}

// Whoever upgrades holds this until the transaction ends; a second upgrader waits here (as
// long as the connection's lock timeout lets it) and then reads the version again.
void takeUpgradeLock(Connection &connection)
{
    const QString sql =
        SchemaUpgrade::lockStatement(connection.engine(), connection.spec().busyTimeoutMs);
    if (!sql.isEmpty())
        connection.exec(sql);
}

// A copy of the whole file as one consistent read (what the write-ahead log holds included),
// made before anything is written.
QString backUpSqliteFile(Connection &connection, int database, int program)
{
    const QString file = QFileInfo(connection.spec().databaseName).absoluteFilePath();
    const QString backup = SchemaUpgrade::backupPath(file, database);
    QSqlQuery q(connection.database());
    const bool copied = connection.run([&] {
        if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
            return false;
        q.addBindValue(backup);
        return q.exec();
    });
    if (!copied)
        throw refusal(
            QStringLiteral("数据库需要升级") + versions(database, program) +
            QStringLiteral("，但无法在数据库文件旁保存升级前的备份（%1），数据库未作改动。")
                .arg(backup) +
            QLatin1Char('\n') + q.lastError().text());
    return backup;
}

} // namespace

QString SchemaUpgrade::lockStatement(Engine engine, int busyTimeoutMs)
{
    switch (engine) {
    case Engine::PostgreSQL:
        return QStringLiteral("select pg_advisory_xact_lock(%1)").arg(LockKey);
    case Engine::SqlServer:
        return QStringLiteral("DECLARE @r INT;"
                              " EXEC @r = sp_getapplock @Resource = N'VORN schema %1',"
                              " @LockMode = N'Exclusive', @LockOwner = N'Transaction',"
                              " @LockTimeout = %2;"
                              " IF @r < 0 RAISERROR(N'schema upgrade lock not granted', 16, 1);")
            .arg(LockKey)
            .arg(busyTimeoutMs);
    case Engine::SQLite: // the transaction's write lock (BEGIN IMMEDIATE) is the lock
    case Engine::None:
        break;
    }
    return {};
}

QString SchemaUpgrade::versionTable()
{
    return QStringLiteral("SY_Version");
}

QStringList SchemaUpgrade::scripts(Engine engine)
{
    switch (engine) {
    case Engine::SQLite:
        return listOf(schemascripts::sqliteUpgrades());
    case Engine::PostgreSQL:
        return listOf(schemascripts::postgresqlUpgrades());
    case Engine::SqlServer:
        return listOf(schemascripts::sqlserverUpgrades());
    case Engine::None:
        break;
    }
    return {};
}

int SchemaUpgrade::programVersion()
{
    // The build holds every engine to the same number of scripts.
    return int(scripts(Engine::SQLite).size());
}

int SchemaUpgrade::databaseVersion(Connection &connection)
{
    QSet<QString> present;
    const QStringList tables = connection.database().tables(QSql::Tables);
    for (const QString &t : tables)
        present.insert(t.toLower());
    if (!present.contains(versionTable().toLower())) {
        const QStringList module = Schema::tableNames();
        for (const QString &t : module) {
            if (present.contains(t.toLower()))
                return 0;
        }
        return NoSchema;
    }
    const QString read = QStringLiteral("select Version from SY_Version");
    connection.noteStatement(read);
    QSqlQuery q(connection.database());
    if (!connection.run([&] { return q.exec(read); }))
        throw DbError(q.lastError());
    // A version table without its row has not been through the first script.
    return q.next() ? q.value(0).toInt() : 0;
}

void SchemaUpgrade::bringUpToDate(Connection &connection)
{
    bringUpToDate(connection, scripts(connection.engine()));
}

void SchemaUpgrade::bringUpToDate(Connection &connection, int readVersion)
{
    bringUpToDate(connection, scripts(connection.engine()), readVersion);
}

void SchemaUpgrade::bringUpToDate(Connection &connection, const QStringList &upgrades)
{
    bringUpToDate(connection, upgrades, databaseVersion(connection));
}

void SchemaUpgrade::bringUpToDate(Connection &connection, const QStringList &upgrades, int found)
{
    const int program = int(upgrades.size());
    if (found > program)
        throw newerRefusal(found, program);
    if (found == NoSchema || found == program)
        return;
    if (connection.isReadOnly())
        throw refusal(
            QStringLiteral("数据库需要升级") + versions(found, program) +
            QStringLiteral("，但数据库只读，不能升级。请以可写方式打开一次，以完成升级。"));
    QString backup;
    if (connection.engine() == Engine::SQLite)
        backup = backUpSqliteFile(connection, found, program);
    try {
        connection.withTransaction([&] {
            takeUpgradeLock(connection);
            // Another workstation may have upgraded while this one waited for the lock.
            const int now = databaseVersion(connection);
            if (now > program)
                throw newerRefusal(now, program);
            for (int from = qMax(now, 0); from < program; ++from) {
                const QStringList statements =
                    Schema::statements(upgrades[from], connection.engine());
                for (const QString &sql : statements)
                    runUpgradeStatement(connection, sql, from, program);
                if (databaseVersion(connection) != from + 1)
                    throw DbError(QStringLiteral("upgrade script %1 did not record version %1")
                                      .arg(from + 1));
            }
        });
    } catch (const DbError &e) {
        // A refusal says it all; a wait given up or a lost connection keeps its own cause.
        if (e.failure() == DbFailure::Schema || e.failure() == DbFailure::Busy ||
            e.failure() == DbFailure::Connection)
            throw;
        QString text = QStringLiteral("数据库升级失败") + versions(found, program) +
                       QStringLiteral("，数据库未作改动。");
        if (!backup.isEmpty())
            text += QStringLiteral("升级前的备份：%1").arg(backup);
        throw refusal(text + QLatin1Char('\n') + e.message());
    }
}

QString SchemaUpgrade::backupPath(const QString &databaseFile, int version)
{
    const QString first = databaseFile + QStringLiteral(".v%1.bak").arg(version);
    QString path = first;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = databaseFile + QStringLiteral(".v%1-%2.bak").arg(version).arg(n);
    return path;
}

} // namespace vorn
