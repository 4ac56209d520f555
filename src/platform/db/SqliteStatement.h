#pragma once

#include "Bindings.h"
#include "Connection.h"
#include "RowStore.h"

namespace vorn {

// Runs a query's statement on a SQLite statement of our own, prepared once on the driver's
// handle and kept with the driver's: Qt's driver rebuilds its column list (a lower-cased copy
// of every declared type) and turns the first row into QVariants on every run, most of a
// one-row look-up. Used only when
//   - the connection is SQLite and its driver hands out its sqlite3 handle;
//   - the statement's columns are known from a run through the driver (their declared types);
//   - the text prepares on that handle with every parameter named (":Code"; "?" is left to
//     the driver, which binds by position) and still has as many columns as known;
//   - every bound value is NULL, text, a whole number, a real or a flag, bound as the driver
//     binds it.
// Then returns the rows in a store of `fields` (the known columns, then any calculated ones),
// or throws DbError in the driver's words. Otherwise returns null having run nothing, and the
// statement is left to the driver.
RowStorePtr runSqliteStatement(Connection &connection, Connection::PreparedStatement &statement,
                               const QString &sql, const Bindings &bindings,
                               const FieldList &fields);

} // namespace vorn
