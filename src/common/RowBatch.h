#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/RowStore.h"

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

namespace vorn {

class Connection;

// One row a save means to write, filled by name as a table query's row would be (the
// copy-back writes into it): a one-row dataset of the given columns whose values are taken at
// once. Only the columns assigned are written.
class BatchRow : public DataSet
{
    Q_OBJECT
public:
    // The row `row` of `store`, which outlives it (a batch keeps all its rows in one store).
    BatchRow(RowStore &store, int row, QObject *parent = nullptr);

    // The columns assigned so far, in the order of the fields.
    QList<int> assigned() const;
    // Whether an assigned value differs from the same column of `stored`'s row (the row as
    // it was read; a column it lacks counts as differing).
    bool differsFrom(const DataSet &stored, int storedRow) const;

    const FieldList &fields() const override { return m_store.fields(); }
    int recordCount() const override { return 1; }
    QVariant value(int, int col) const override { return m_store.value(m_row, col); }
    bool isNull(int, int col) const override { return m_store.isNull(m_row, col); }
    QString text(int, int col) const override { return m_store.text(m_row, col); }
    void setValue(int row, int col, const QVariant &value) override;

private:
    RowStore &m_store;
    int m_row;
    QSet<int> m_assigned;
};

// The rows a save writes into one table, sent together: on PostgreSQL one statement for all
// new rows and one for all changed rows, whatever their number (the rows go as one JSON
// value), so that a document of 500 lines costs the round trips of one of 2 lines; on the
// other engines, where a statement is a call and not a wait, one kept statement per row.
// Every row given to one batch assigns the same columns.
class RowBatch
{
public:
    // `fields` names the columns a row may be given and their kinds; `keyColumn` is the
    // table's primary key, one column. Table and column names come from the code.
    RowBatch(Connection *connection, QString table, QString keyColumn, FieldList fields);
    ~RowBatch();

    // A fresh row to fill, owned by the batch.
    BatchRow &row();
    // Adds a filled row as a new row of the table, or as the new values of the row whose
    // key it holds.
    void insert(const BatchRow &row);
    void update(const BatchRow &row);
    int insertCount() const { return int(m_inserts.size()); }
    int updateCount() const { return int(m_updates.size()); }

    // Writes what was added, inside the caller's transaction. Throws DbError when the
    // statement fails or when a row to update is no longer there (naming its key).
    void write();

private:
    void writeSet(const std::vector<const BatchRow *> &rows, bool inserting);
    void writeEach(const std::vector<const BatchRow *> &rows, bool inserting);

    Connection *m_connection;
    QString m_table;
    QString m_keyColumn;
    FieldList m_fields;
    RowStore m_store; // the values of every row, one store for the whole batch
    std::vector<std::unique_ptr<BatchRow>> m_rows;
    std::vector<const BatchRow *> m_inserts;
    std::vector<const BatchRow *> m_updates;
};

} // namespace vorn
