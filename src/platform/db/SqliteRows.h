#pragma once

struct sqlite3_stmt;

namespace vorn {

class RowStore;

// Reads the rows of a statement standing on its first row (rc is what its last step returned)
// straight from SQLite into the store, then resets the statement; throws DbError in the
// driver's words when a step fails, or as the store does when a value does not fit its column.
// Going through QSqlQuery would build a QVariant, and a QString for every text, per value only
// to copy it into the store and free it again: that took more time than SQLite itself.
void fetchSqliteRows(sqlite3_stmt *stmt, int rc, int cols, RowStore &store);

} // namespace vorn
