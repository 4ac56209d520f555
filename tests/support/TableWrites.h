#pragma once

#include "platform/db/Connection.h"

#include <QStringList>

namespace vorn::test {

// Every row a table gains, loses or has rewritten, in order, as the database itself records
// it ("UPDATE K2", the operation and the row's key): triggers of the test write it down,
// whatever statement did it, on SQLite and PostgreSQL alike.
class TableWrites
{
public:
    // Table and key column are the test's own names, never input.
    TableWrites(Connection &connection, const QString &table, const QString &keyColumn);
    // What was recorded since the last call.
    QStringList taken();

private:
    void run(const QString &sql);
    Connection &m_connection;
    QString m_log;
};

} // namespace vorn::test
