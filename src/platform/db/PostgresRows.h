#pragma once

#include "Bindings.h"
#include "Connection.h"
#include "RowStore.h"

#include <functional>

namespace vorn {

// Called while a fetch is still reading, with the rows that have arrived so far.
using RowsSoFar = std::function<void(const RowStorePtr &rows)>;

// Runs a query's statement through libpq on the driver's own session and reads the rows
// itself: through QSqlQuery each value became a QVariant (a QString for every text and
// number) only to be copied into the store and freed. The statement is prepared a second time
// under a name of its own on first use. Used only when
//   - the connection is PostgreSQL and its driver hands out its PGconn;
//   - the text prepares through libpq and every column is of a kind read here: bool, the
//     whole numbers and oid, float4, float8 and numeric (as doubles, as the driver gives them
//     to the module's connections), date, timestamptz (read with its zone), and the text
//     types; a blob or a timestamp without zone leaves the statement to the driver for good;
//   - every bound value is NULL, text or a whole number.
// Then returns the rows in a store of the statement's columns followed by `calculated`, or
// throws DbError in the server's words after reading every result to the end. The rows come
// one at a time (single-row mode), so a whole result is never held beside the stored rows.
// `portion`, when given, is called when 200 rows are in and then every quarter of a second.
// Otherwise returns null having run nothing, and the statement is left to the driver.
RowStorePtr fetchPostgresRows(Connection &connection, Connection::PreparedStatement &statement,
                              const QString &sql, const Bindings &bindings,
                              const FieldList &calculated, const RowsSoFar &portion);

} // namespace vorn
