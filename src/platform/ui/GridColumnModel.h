#pragma once

#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

namespace vorn {

class GridColumn;

// The rows of a DataSet under the columns of a grid: column i of this model is the grid's
// column i, showing the dataset field bound to it. Display text follows the column's editor
// and display format; the raw value is available for sorting and grouping.
class GridColumnModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { RawValueRole = Qt::UserRole + 1 };

    explicit GridColumnModel(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }

    // The grid tells the model of its columns; the list is the grid's (creation order).
    void appendColumn(GridColumn *column);
    void columnChanged(GridColumn *column); // binding, editing or display changed
    void headerChanged(GridColumn *column);
    GridColumn *gridColumn(int column) const;

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Index of the dataset field column `column` shows, -1 when the dataset has no such field.
    int fieldOf(int column) const;
    QString displayText(int row, int column) const;
    QVariant rawValue(int row, int column) const;
    // Stores a value through the dataset (edit, set, post). Returns the data layer's error
    // text, empty on success.
    QString writeCell(int row, int column, const QVariant &value);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The flags of every cell of a column: they do not depend on the row.
    Qt::ItemFlags columnFlags(int column) const;

private:
    void rebind();
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    QPointer<DataSet> m_dataSet;
    QVector<GridColumn *> m_columns;
    QVector<int> m_fieldOf;
    bool m_editable = true;
    bool m_resetting = false;
};

} // namespace vorn
