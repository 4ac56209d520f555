#pragma once

#include "platform/db/Connection.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace vorn {

// Inserts many rows into one table through prepared multi-row INSERT statements: one round
// trip per batch instead of one per row, which is what makes a million rows affordable on a
// server. Values are bound, never written into the text.
class BatchInsert
{
public:
    BatchInsert(Connection &connection, const QString &table, const QStringList &columns);

    // Queues one row (a value per column, in order); writes a batch when it is full.
    void add(const QVariantList &row);
    // Writes what is queued.
    void finish();

    int rowsWritten() const { return m_written; }

private:
    QString statement(int rows) const;
    void write(QSqlQuery &query, int rows);

    Connection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_batchRows;
    QVariantList m_pending;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    int m_written = 0;
};

} // namespace vorn
