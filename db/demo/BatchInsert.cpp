/*
 * Queues rows as one flat list of values and writes them as multi-row INSERT statements with
 * positional placeholders. Full batches share one statement, prepared the first time a batch
 * fills. finish() prepares a shorter statement for the remainder. The batch size follows from the
 * column count, so the bound values stay under kMaxValues, and it is capped at kMaxRows rows. Rows
 * still queued are written only when finish() is called after the last add.
 */
#include "BatchInsert.h"

#include "platform/db/DbError.h"

#include <QSqlError>

namespace vorn {

namespace {
// SQLite takes up to 32,766 values per statement, PostgreSQL 65,535; stay well below both.
constexpr int kMaxValues = 8000;
constexpr int kMaxRows = 200;
} // namespace

// For example, 42 columns give 8000 / 42 = 190 rows per batch, 6 columns give 1333 capped to 200,
// and an empty column list counts as one column.
BatchInsert::BatchInsert(Connection &connection, const QString &table, const QStringList &columns)
    : m_connection(connection), m_table(table), m_columns(columns),
      m_batchRows(qBound(1, kMaxValues / int(qMax<qsizetype>(1, columns.size())), kMaxRows)),
      m_full(connection.database())
{
    m_pending.reserve(m_batchRows * columns.size());
}

QString BatchInsert::statement(int rows) const
{
    QString one = QStringLiteral("(");
    for (int c = 0; c < m_columns.size(); ++c)
        one += c ? QStringLiteral(",?") : QStringLiteral("?");
    one += QLatin1Char(')');
    QString sql = QStringLiteral("insert into %1 (%2) values ")
                      .arg(m_table, m_columns.join(QLatin1Char(',')));
    sql.reserve(sql.size() + rows * (one.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += QLatin1Char(',');
        sql += one;
    }
    return sql;
}

void BatchInsert::write(QSqlQuery &query, int rows)
{
    // Values are bound by position in queue order, row after row, which matches the placeholder
    // order statement() builds.
    for (int i = 0; i < rows * m_columns.size(); ++i)
        query.bindValue(i, m_pending.at(i));
    if (!query.exec())
        throw DbError(m_table + QStringLiteral(": ") + query.lastError().text());
    // The queue is cleared only after a successful exec. On failure DbError is thrown and the rows
    // stay queued.
    m_written += rows;
    m_pending.clear();
}

void BatchInsert::add(const QVariantList &row)
{
    if (row.size() != m_columns.size())
        throw DbError(QStringLiteral("%1: %2 values for %3 columns")
                          .arg(m_table)
                          .arg(row.size())
                          .arg(m_columns.size()));
    m_pending.append(row);
    // A batch is full once m_batchRows times the column count values are queued.
    if (m_pending.size() < m_batchRows * m_columns.size())
        return;
    if (!m_fullPrepared) {
        if (!m_full.prepare(statement(m_batchRows)))
            throw DbError(m_table + QStringLiteral(": ") + m_full.lastError().text());
        m_fullPrepared = true;
    }
    write(m_full, m_batchRows);
}

void BatchInsert::finish()
{
    if (m_pending.isEmpty())
        return;
    // Fewer than m_batchRows rows remain here, because add writes every batch as soon as it fills.
    const int rows = int(m_pending.size() / m_columns.size());
    QSqlQuery rest(m_connection.database());
    if (!rest.prepare(statement(rows)))
        throw DbError(m_table + QStringLiteral(": ") + rest.lastError().text());
    write(rest, rows);
}

} // namespace vorn
