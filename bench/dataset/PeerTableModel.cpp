/*
 * Holds a query result as a flat table model. load copies each value the query still has into one
 * QVector<QVariant> per row, between beginResetModel and endResetModel so that attached views drop
 * the old rows. The four accessors then only read m_rows and m_headers, and return nothing for any
 * valid parent.
 */
#include "PeerTableModel.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace vorn::bench {

void PeerTableModel::load(QSqlQuery &query)
{
    beginResetModel();
    m_rows.clear();
    m_headers.clear();
    const QSqlRecord rec = query.record();
    const int cols = rec.count();
    for (int c = 0; c < cols; ++c)
        m_headers << rec.fieldName(c);
    while (query.next()) {
        // The row is sized from the record's field count, so every stored row has as many entries
        // as m_headers has names.
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = query.value(c);
        m_rows.append(std::move(row));
    }
    endResetModel();
}

int PeerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PeerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant PeerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(index.row()).at(index.column());
}

QVariant PeerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vorn::bench
