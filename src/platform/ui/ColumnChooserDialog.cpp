/*
 * A tool window that lists the grid's columns as check boxes; checking or unchecking an item sets
 * that column's visibility. refresh() rebuilds the list from columns() once on construction and
 * again on each columnsChanged. The m_refreshing flag stops the two directions from feeding each
 * other.
 */
#include "ColumnChooserDialog.h"

#include "DataGrid.h"
#include "GridColumn.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace vorn {

namespace {
constexpr int ColumnRole = Qt::UserRole + 1;
}

ColumnChooserDialog::ColumnChooserDialog(DataGrid *grid)
    : QDialog(grid, Qt::Tool), m_grid(grid), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("ColumnChooser"));
    setWindowTitle(QStringLiteral("自定义"));
    m_list->setObjectName(QStringLiteral("ColumnList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    resize(200, 300);
    connect(m_list, &QListWidget::itemChanged, this, &ColumnChooserDialog::itemChanged);
    connect(grid, &DataGrid::columnsChanged, this, &ColumnChooserDialog::refresh);
    refresh();
}

void ColumnChooserDialog::refresh()
{
    // Clearing the list and setting check states both emit itemChanged, which must not reach the
    // grid while the list is being rebuilt.
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_list->clear();
    for (GridColumn *col : m_grid->columns()) {
        if (col->isHiddenFromChooser())
            continue;
        auto *item = new QListWidgetItem(col->headerText(), m_list);
        // Stores the column's index, which itemChanged() looks up by position in columns(). An
        // index not found there gives null, and then nothing changes.
        item->setData(ColumnRole, col->index());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(col->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    m_refreshing = false;
}

void ColumnChooserDialog::itemChanged(QListWidgetItem *item)
{
    if (m_refreshing)
        return;
    // The grid's change notice comes back here while the item is still in use; the list is
    // already right, so it is not rebuilt meanwhile.
    m_refreshing = true;
    if (GridColumn *col = m_grid->columns().value(item->data(ColumnRole).toInt()))
        col->setVisible(item->checkState() == Qt::Checked);
    m_refreshing = false;
}

} // namespace vorn
