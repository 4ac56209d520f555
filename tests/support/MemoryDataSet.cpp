/*
 * Holds a test dataset's rows as QVariant lists, one entry per field, and applies each edit at
 * once. Incoming values pass through convert, so a cell holds the field's type or an invalid
 * QVariant for null, and a value that does not fit throws DbError. Row insertions and removals
 * happen inside the callbacks given to the notify helpers, and the cursor moves afterwards.
 */
#include "MemoryDataSet.h"

#include "platform/db/DbError.h"

#include <QDate>
#include <QDateTime>

namespace vorn::test {

MemoryDataSet::MemoryDataSet(FieldList fields, QList<QVariantList> rows, QObject *parent)
    : DataSet(parent), m_fields(std::move(fields))
{
    // Each row is cut or padded with invalid (null) values to the field count, so value(row, col)
    // can index any field.
    for (QVariantList &row : rows) {
        row.resize(m_fields.size());
        m_rows.append(row);
    }
    resetCursorAfterReload();
}

void MemoryDataSet::reload(QList<QVariantList> rows)
{
    beginUpdate();
    m_rows.clear();
    for (QVariantList &row : rows) {
        row.resize(m_fields.size());
        m_rows.append(row);
    }
    resetCursorAfterReload();
    endUpdate();
}

void MemoryDataSet::appendRow(const QVariantList &values)
{
    append();
    // Values past the last field are dropped. Each value goes through setValue and so through
    // convert, which may throw.
    for (int c = 0; c < values.size() && c < m_fields.size(); ++c)
        setValue(recNo(), c, values[c]);
    post();
}

bool MemoryDataSet::isNull(int row, int col) const
{
    const QVariant &v = m_rows[row][col];
    return !v.isValid() || v.isNull();
}

QString MemoryDataSet::text(int row, int col) const
{
    const QVariant &v = m_rows[row][col];
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

QVariant MemoryDataSet::convert(int col, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Text is trimmed before parsing: " 12.5 " in a Number field gives 12.5, while "abc" throws.
    const QString s = value.toString().trimmed();
    bool ok = true;
    switch (m_fields[col].type) {
    case FieldType::String:
        return value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                                                  : value.toString();
    case FieldType::Number: {
        const double d =
            value.typeId() == QMetaType::QString ? s.toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
        return d;
    }
    // "3.5" fails toLongLong and throws rather than being rounded.
    case FieldType::Integer: {
        const qlonglong i =
            value.typeId() == QMetaType::QString ? s.toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return i;
    }
    // Only "true" in any case, or "1", gives true; any other text, "yes" included, gives false.
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString)
            return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   s == QLatin1String("1");
        return value.toBool();
    case FieldType::Date: {
        const QDate d = value.typeId() == QMetaType::QString ? QDate::fromString(s, Qt::ISODate)
                                                             : value.toDate();
        if (!d.isValid())
            throw DbError(QStringLiteral("'%1' is not a valid date").arg(s));
        return d;
    }
    case FieldType::DateTime:
        return value.toDateTime();
    default:
        return value;
    }
}

// convert runs before the store, so a refused value throws and leaves the cell as it was.
void MemoryDataSet::setValue(int row, int col, const QVariant &value)
{
    m_rows[row][col] = convert(col, value);
    notifyRowChanged(row);
}

void MemoryDataSet::append()
{
    // The new row's index is the count before appending: with 3 rows it is 3.
    const int row = recordCount();
    notifyRowsInserted(row, row, [&] { m_rows.append(QVariantList(m_fields.size())); });
    setState(State::Insert);
    setRecNo(row);
}

void MemoryDataSet::cancel()
{
    // Only a row still being inserted, with the cursor on it, is taken back. In any state the set
    // returns to Browse.
    if (state() == State::Insert && recNo() >= 0) {
        const int row = recNo();
        notifyRowsRemoved(row, row, [&] { m_rows.removeAt(row); });
        clampCursor();
        emit cursorMoved(m_recNo);
    }
    setState(State::Browse);
}

void MemoryDataSet::deleteRow()
{
    if (recNo() < 0)
        throw DbError(QStringLiteral("No current row"));
    const int row = recNo();
    notifyRowsRemoved(row, row, [&] { m_rows.removeAt(row); });
    clampCursor();
    emit cursorMoved(m_recNo);
}

} // namespace vorn::test
