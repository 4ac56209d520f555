/*
 * Collects the rows a save writes into one table and sends them as inserts and updates. Each
 * BatchRow is a one-row DataSet view over its own row of one shared RowStore, and it records which
 * columns were assigned. write checks that all rows of a kind assign the same columns. On
 * PostgreSQL it sends them as one JSON array expanded by json_to_recordset; on the other engines
 * it runs one kept prepared statement per row. Inserts run before updates, and an update whose key
 * matches no row throws DbError naming that key.
 */
#include "RowBatch.h"

#include "platform/db/Bindings.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Two cells of the same kind hold the same value; NULL only equals NULL.
bool sameValue(const DataSet &a, int rowA, int colA, const DataSet &b, int rowB, int colB,
               FieldType type)
{
    // Nulls are settled first, so the typed readers below never see a null cell: two nulls are
    // equal, and one null differs.
    const bool nullA = a.isNull(rowA, colA);
    const bool nullB = b.isNull(rowB, colB);
    if (nullA || nullB)
        return nullA == nullB;
    switch (type) {
    case FieldType::String: {
        // textView may return a view into these buffers, so they must live until the comparison
        // ends.
        QString scratchA, scratchB;
        return a.textView(rowA, colA, scratchA) == b.textView(rowB, colB, scratchB);
    }
    case FieldType::Number:
        return a.number(rowA, colA) == b.number(rowB, colB);
    case FieldType::DateTime:
        // Date-times are compared as millisecond counts.
        return a.dateTimeMSecs(rowA, colA) == b.dateTimeMSecs(rowB, colB);
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::Date:
    case FieldType::Bytes:
        break;
    }
    // Integer, Boolean, Date and Bytes fall back to QVariant equality.
    return a.value(rowA, colA) == b.value(rowB, colB);
}

// The JSON form of a cell for PostgreSQL's json_to_recordset, read back as the column's kind.
QJsonValue jsonOf(const BatchRow &row, int col, FieldType type)
{
    // A JSON null arrives as SQL NULL in the recordset column.
    if (row.isNull(0, col))
        return QJsonValue(QJsonValue::Null);
    // writeEach binds the same boundForm conversion, so both paths send the same value.
    const QVariant value = boundForm(row.value(0, col));
    switch (type) {
    case FieldType::String:
        return value.toString();
    case FieldType::Integer:
        // This is read back through the bigint definition that postgresType gives Integer.
        return value.toLongLong();
    case FieldType::Number: {
        const double number = value.toDouble();
        // JSON has no NaN or infinity: it would arrive as NULL instead of failing.
        if (!std::isfinite(number))
            throw DbError(QStringLiteral("'%1' is no number to store (field %2)")
                              .arg(value.toString(), row.fields()[col].name));
        return number;
    }
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Date:
        // The date goes as ISO yyyy-MM-dd text, which the date column definition parses.
        return value.toDate().toString(Qt::ISODate);
    case FieldType::DateTime:
        // The instant in UTC: the server reads it as the same instant in any session zone.
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case FieldType::Bytes:
        break;
    }
    // Bytes reach here: a batch column of that kind fails at the first row instead of being sent.
    throw DbError(
        QStringLiteral("Field %1 cannot be written in a batch").arg(row.fields()[col].name));
}

// Gives the SQL type of each column in the R(...) definition list that json_to_recordset reads.
QString postgresType(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return QStringLiteral("text");
    case FieldType::Integer:
        return QStringLiteral("bigint");
    case FieldType::Number:
        return QStringLiteral("numeric");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::DateTime:
        return QStringLiteral("timestamptz");
    case FieldType::Bytes:
        break;
    }
    return QStringLiteral("bytea");
}

// A column of the JSON rows, named as json_to_recordset matches it: the key in lower case.
QString jsonName(const FieldDef &field)
{
    // Lower-casing both the JSON keys and the quoted definitions keeps them identical, e.g. field
    // CYNO becomes "cyno" in both places.
    return field.name.toLower();
}

// Runs a statement kept prepared on the connection under its SQL text and returns that kept query
// for reading results.
QSqlQuery &runKept(Connection &connection, const QString &sql,
                   const std::function<void(QSqlQuery &)> &bind)
{
    QSqlQuery &q = connection.prepared(sql).query;
    bind(q);
    if (!connection.run([&q] { return q.exec(); })) {
        // The error is taken before forgetPrepared, because q belongs to the kept statement being
        // dropped.
        const QSqlError why = q.lastError();
        // Dropping the failed statement makes the next call with this text prepare it afresh.
        connection.forgetPrepared(sql);
        throw DbError(why);
    }
    return q;
}

} // namespace

BatchRow::BatchRow(RowStore &store, int row, QObject *parent)
    : DataSet(parent), m_store(store), m_row(row)
{
    // The only row is made current, so by-name access reads and writes row 0.
    setRecNo(0);
}

QList<int> BatchRow::assigned() const
{
    // The set has no order; sorting lets write compare two rows' columns as equal lists.
    QList<int> cols = m_assigned.values();
    std::sort(cols.begin(), cols.end());
    return cols;
}

bool BatchRow::differsFrom(const DataSet &stored, int storedRow) const
{
    for (const int col : m_assigned) {
        const FieldDef &field = fields()[col];
        const int storedCol = stored.fieldIndex(field.name);
        // A column missing from stored, or of another kind there, counts as a difference.
        if (storedCol < 0 || stored.fields()[storedCol].type != field.type)
            return true;
        if (!sameValue(*this, 0, col, stored, storedRow, storedCol, field.type))
            return true;
    }
    return false;
}

// The row index is ignored: the value always goes to this row's place in the store. The column is
// marked assigned even when its value equals the old one.
void BatchRow::setValue(int, int col, const QVariant &value)
{
    m_store.setValue(m_row, col, value);
    m_assigned.insert(col);
}

RowBatch::RowBatch(Connection *connection, QString table, QString keyColumn, FieldList fields)
    : m_connection(connection), m_table(std::move(table)), m_keyColumn(std::move(keyColumn)),
      m_fields(std::move(fields)), m_store(m_fields)
{
}

RowBatch::~RowBatch() = default;

BatchRow &RowBatch::row()
{
    // Rows are held through unique_ptr so their addresses stay fixed as the vector grows; insert
    // and update keep only pointers.
    m_rows.push_back(std::make_unique<BatchRow>(m_store, m_store.appendRow()));
    return *m_rows.back();
}

void RowBatch::insert(const BatchRow &row)
{
    // Only the pointer is kept, so the same row added twice is written twice.
    m_inserts.push_back(&row);
}

void RowBatch::update(const BatchRow &row)
{
    m_updates.push_back(&row);
}

void RowBatch::write()
{
    // All inserts are written before any update.
    for (const bool inserting : {true, false}) {
        const auto &rows = inserting ? m_inserts : m_updates;
        if (rows.empty())
            continue;
        // For example, one row assigning {0,2} and another assigning {0,2,3} throws before
        // anything is sent.
        const QList<int> columns = rows.front()->assigned();
        for (const BatchRow *row : rows)
            if (row->assigned() != columns)
                throw DbError(QStringLiteral("The rows of one batch of %1 assign different columns")
                                  .arg(m_table));
        if (m_connection->engine() == Engine::PostgreSQL)
            writeSet(rows, inserting);
        else
            writeEach(rows, inserting);
    }
    // After a throw, both lists keep their rows.
    m_inserts.clear();
    m_updates.clear();
}

void RowBatch::writeSet(const std::vector<const BatchRow *> &rows, bool inserting)
{
    const QList<int> columns = rows.front()->assigned();
    const int keyCol = indexOfField(m_fields, m_keyColumn);
    QStringList names, definitions, values, sets;
    for (const int col : columns) {
        const FieldDef &field = m_fields[col];
        const QString json = QLatin1Char('"') + jsonName(field) + QLatin1Char('"');
        names << field.name;
        definitions << json + QLatin1Char(' ') + postgresType(field.type);
        values << QStringLiteral("R.") + json;
        // The key is left out of the set list; it is only matched against.
        if (col != keyCol)
            sets << field.name + QStringLiteral(" = R.") + json;
    }
    // An update without the key assigned could not match its row.
    if (!inserting && !columns.contains(keyCol))
        throw DbError(QStringLiteral("The rows to update in %1 hold no key").arg(m_table));
    // When only the key is assigned, there is nothing to set, so no statement is run.
    if (!inserting && sets.isEmpty())
        return;
    // For the columns CYNO (String) and Qty (Number), this gives R("cyno" text,"qty" numeric).
    const QString source = QStringLiteral("json_to_recordset(cast(:Rows as json)) as R(%1)")
                               .arg(definitions.join(u','));
    // The update returns each key it matched, so rows that matched nothing can be found below.
    const QString sql =
        inserting
            ? QStringLiteral("insert into %1 (%2) select %3 from %4")
                  .arg(m_table, names.join(u','), values.join(u','), source)
            : QStringLiteral("update %1 set %2 from %3 where %1.%4 = R.\"%5\" returning %1.%4")
                  .arg(m_table, sets.join(u','), source, m_keyColumn, jsonName(m_fields[keyCol]));
    QJsonArray json;
    for (const BatchRow *row : rows) {
        QJsonObject object;
        for (const int col : columns)
            object.insert(jsonName(m_fields[col]), jsonOf(*row, col, m_fields[col].type));
        json.append(object);
    }
    // The whole batch is bound as one compact text value, which the SQL casts to json.
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    QSqlQuery &q = runKept(*m_connection, sql,
                           [&](QSqlQuery &kept) { kept.bindValue(QStringLiteral(":Rows"), text); });
    if (inserting) {
        // finish releases the result, so the kept statement can run again.
        q.finish();
        return;
    }
    QSet<QString> written;
    while (q.next())
        written.insert(q.value(0).toString());
    q.finish();
    for (const BatchRow *row : rows) {
        // A key missing from the returned set means that row was not updated.
        const QString key = row->text(0, keyCol);
        if (!written.contains(key))
            throw DbError(
                QStringLiteral("The row %1 of %2 no longer exists").arg(key.trimmed(), m_table));
    }
}

void RowBatch::writeEach(const std::vector<const BatchRow *> &rows, bool inserting)
{
    const QList<int> columns = rows.front()->assigned();
    const int keyCol = indexOfField(m_fields, m_keyColumn);
    QStringList names, marks, sets;
    for (const int col : columns) {
        names << m_fields[col].name;
        marks << QStringLiteral("?");
        if (col != keyCol)
            sets << m_fields[col].name + QStringLiteral("=?");
    }
    if (!inserting && !columns.contains(keyCol))
        throw DbError(QStringLiteral("The rows to update in %1 hold no key").arg(m_table));
    if (!inserting && sets.isEmpty())
        return;
    // The statement is kept prepared on the connection: every row runs the same text.
    const QString sql = inserting ? QStringLiteral("insert into %1 (%2) values (%3)")
                                        .arg(m_table, names.join(u','), marks.join(u','))
                                  : QStringLiteral("update %1 set %2 where %3=?")
                                        .arg(m_table, sets.join(u','), m_keyColumn);
    for (const BatchRow *row : rows) {
        QSqlQuery &q = runKept(*m_connection, sql, [&](QSqlQuery &kept) {
            // Binding order follows the SQL: the set columns in field order without the key, then
            // the key for the where clause. For columns {0 key, 2, 5}, this binds 2 and 5 at
            // positions 0 and 1, and the key at 2.
            int i = 0;
            for (const int col : columns)
                if (inserting || col != keyCol)
                    kept.bindValue(i++, boundForm(row->value(0, col)));
            if (!inserting)
                kept.bindValue(i, boundForm(row->value(0, keyCol)));
        });
        // The count is read before finish releases the result.
        const int affected = q.numRowsAffected();
        q.finish();
        // Only updates are checked; an update matching zero rows means that key is gone.
        if (!inserting && affected == 0)
            throw DbError(QStringLiteral("The row %1 of %2 no longer exists")
                              .arg(row->text(0, keyCol).trimmed(), m_table));
    }
}

} // namespace vorn
