/*
 * Implements DataSetSource by forwarding to the dataset. In All mode, rows are the dataset's
 * records by index; in Current mode, the report sees one row, the cursor's record.
 */
#include "ReportSource.h"

#include "platform/db/DataSet.h"

namespace vorn {

DataSetSource::DataSetSource(const DataSet &set, Rows rows) : m_set(set), m_rows(rows) {}

int DataSetSource::rowCount() const
{
    // A cursor outside 0..recordCount-1, such as recNo -1, gives no rows at all.
    if (m_rows == Rows::Current)
        return m_set.recNo() >= 0 && m_set.recNo() < m_set.recordCount() ? 1 : 0;
    return m_set.recordCount();
}

int DataSetSource::fieldIndex(QStringView name) const
{
    return m_set.fieldIndex(name);
}

QVariant DataSetSource::value(int row, int field) const
{
    // In Current mode the row argument is ignored: row 0 reads recNo().
    return m_set.value(m_rows == Rows::Current ? m_set.recNo() : row, field);
}

} // namespace vorn
