#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QSqlQuery;

namespace vorn::bench {

// The usual way to hold a result for a grid, as a peer: a table model with one
// QVector<QVariant> per row, filled from a query by copying each value it reads.
class PeerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows with every row `query` (executed, positioned before its first row)
    // still has to give.
    void load(QSqlQuery &query);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    QVector<QVector<QVariant>> m_rows;
};

} // namespace vorn::bench
