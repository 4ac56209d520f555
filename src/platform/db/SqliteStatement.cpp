/*
 * Runs a prepared statement straight on the session's SQLite handle and returns its rows in a
 * RowStore, or null when it cannot be run this way. ownStatement prepares the SQL once more and
 * keeps it, with its parameter names, in ps.sqlite. bindValues then binds the values by those
 * names, and fetchSqliteRows steps through the rows. On both success and failure the bindings are
 * cleared and the connection is told the statement is back; a failure also forgets the prepared
 * statement and rethrows.
 */
#include "SqliteStatement.h"

#include "DriverHandle.h"
#include "SqliteRows.h"

#include <sqlite3.h>

// Declares sqlite3* as an opaque pointer so Qt's meta-type system accepts it without the full
// type.
Q_DECLARE_OPAQUE_POINTER(sqlite3 *)

namespace vorn {

namespace {

// The statement prepared once more on the session's handle; null when it cannot be run
// directly.
sqlite3_stmt *ownStatement(sqlite3 *db, const QString &sql,
                           Connection::PreparedStatement::OwnSqlite &own)
{
    // tried caches failure as well as success: a statement that could not be prepared stays null
    // and is never prepared again.
    if (own.tried)
        return static_cast<sqlite3_stmt *>(own.statement);
    own.tried = true;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT hints that the statement is kept and reused across runs.
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK ||
        !stmt) {
        // SQL holding no statement succeeds with a null stmt; finalizing null does nothing.
        sqlite3_finalize(stmt);
        return nullptr;
    }
    QStringList names;
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        // Values are bound by name, so a statement with '?' or another parameter prefix is
        // refused.
        if (!name || name[0] != ':') {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        names << QString::fromUtf8(name);
    }
    own.statement = stmt;
    own.parameters = names;
    return stmt;
}

// Binds the values as Qt's driver binds them (a null text as NULL, a flag as a whole number,
// text as UTF-16). False for a missing value or any other kind.
bool bindValues(sqlite3_stmt *stmt, const QStringList &names, const Bindings &bindings)
{
    for (int i = 0; i < names.size(); ++i) {
        const QVariant *found = boundValueOf(bindings, names[i]);
        if (!found)
            return false;
        const QVariant v = boundForm(*found);
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, at);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::QString: {
                const QString &text = *static_cast<const QString *>(v.constData());
                // The length is in bytes, two per UTF-16 unit; SQLITE_TRANSIENT makes SQLite copy
                // the text, since v is local.
                rc = text.isNull() ? sqlite3_bind_null(stmt, at)
                                   : sqlite3_bind_text16(stmt, at, text.utf16(),
                                                         int(text.size() * 2), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, at, v.toInt());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, at, v.toDouble());
                break;
            default:
                return false;
            }
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace

RowStorePtr runSqliteStatement(Connection &connection, Connection::PreparedStatement &ps,
                               const QString &sql, const Bindings &bindings,
                               const FieldList &fields)
{
    // A null result means the statement was not run here.
    if (connection.engine() != Engine::SQLite || !ps.fieldsKnown)
        return nullptr;
    sqlite3 *db = driverHandle<sqlite3 *>(connection.database());
    sqlite3_stmt *stmt = db ? ownStatement(db, sql, ps.sqlite) : nullptr;
    // A statement prepared again after a change of the schema may have other columns.
    const int cols = int(ps.fields.size());
    if (!stmt || sqlite3_column_count(stmt) != cols)
        return nullptr;
    if (!bindValues(stmt, ps.sqlite.parameters, bindings)) {
        // Drops whatever was bound before the failure so the next run starts clean.
        sqlite3_clear_bindings(stmt);
        return nullptr;
    }
    auto store = std::make_shared<RowStore>(fields);
    try {
        // fetchSqliteRows resets the statement itself when the rows end.
        fetchSqliteRows(stmt, sqlite3_step(stmt), cols, *store);
    } catch (...) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // Even a failed run hands the statement back before the error propagates.
        connection.statementReturned();
        connection.forgetPrepared(sql);
        throw;
    }
    sqlite3_clear_bindings(stmt);
    connection.statementReturned();
    return store;
}

} // namespace vorn
