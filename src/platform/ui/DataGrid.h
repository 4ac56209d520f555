#pragma once

#include "GridColumn.h"
#include "GridStyle.h"
#include "GroupingProxyModel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <vector>

class QKeyEvent;
class QMenu;

namespace vorn {

class ColumnChooserDialog;
class DataSet;
class GridColumnModel;
class GridFooter;
class GridItemDelegate;
class GridSummaryGroup;
class GridView;

// The grid of a window: a table view over a DataSet with columns bound by field name, in-cell
// editors, sorting and grouping that leave the dataset's own order alone, footer and group
// summaries, a header menu and a column chooser. The focused data row is always the dataset's
// cursor, whichever side moves it.
//
// The window names the grid (e.g. "cxGrid1") and its view (view()->setObjectName("Tv1")).
// Rows in signals are dataset rows; -1 stands for a group row.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    struct SortKey
    {
        GridColumn *column = nullptr;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    enum class ColumnAspect { Binding, Caption, Visibility, Width, Editing, Display, Footer };

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    GridView *view() const { return m_view; }
    GroupingProxyModel *proxyModel() const { return m_proxy; }
    GridColumnModel *columnModel() const { return m_columnModel; }

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const;

    // Columns
    GridColumn *addColumn(const QString &name, const QString &fieldName,
                          const QString &caption = QString());
    // By component name first, then by field name; both without regard to case.
    GridColumn *column(const QString &nameOrField) const;
    const QList<GridColumn *> &columns() const { return m_columns; }
    QList<GridColumn *> visibleColumns() const; // in their current visual order
    int visualIndex(const GridColumn *column) const;
    void moveColumn(GridColumn *column, int visualIndex);
    void bestFit(GridColumn *column);

    // Options
    void setRowSelect(bool rowSelect);
    bool rowSelect() const { return m_rowSelect; }
    void setEditable(bool editable);
    bool isEditable() const;
    // Ends a cell edit in progress, storing its value, as leaving the cell would.
    void postEdit();
    void setEnterMovesToNextCell(bool on) { m_enterMovesToNextCell = on; }
    bool enterMovesToNextCell() const { return m_enterMovesToNextCell; }
    void setHeadersCentered(bool centered);
    void setHeaderStyle(const GridStyle &style);
    void setSelectionStyle(const GridStyle &style);
    void setHeaderMenuEnabled(bool enabled) { m_headerMenuEnabled = enabled; }
    bool headerMenuEnabled() const { return m_headerMenuEnabled; }
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;

    // Sorting and grouping: display order only.
    QList<SortKey> sortKeys() const;
    void setSortKeys(const QList<SortKey> &keys);
    void sortBy(GridColumn *column, Qt::SortOrder order);
    void clearSorting(GridColumn *column = nullptr);
    QList<GridColumn *> groupColumns() const;
    void setGroupColumns(const QList<GridColumn *> &columns);
    void groupBy(GridColumn *column);
    void ungroup(GridColumn *column);
    void clearGrouping();
    void expandAllGroups();
    void collapseAllGroups();
    bool isGroupRow(const QModelIndex &viewIndex) const;

    // Summaries
    GridSummaryGroup *addSummaryGroup();
    QList<GridSummaryGroup *> summaryGroups() const;
    double footerValue(GridColumn *column) const;
    QString footerText(GridColumn *column) const;

    // Reading what is shown
    int focusedRow() const; // dataset row of the focused row, -1 for none or a group row
    GridColumn *focusedColumn() const;
    QModelIndex viewIndex(int dataSetRow, GridColumn *column) const;
    QVariant cellValue(int dataSetRow, GridColumn *column) const;
    QString cellText(int dataSetRow, GridColumn *column) const;
    // Every row with all groups expanded, in the current sort and group order.
    QVector<GroupingProxyModel::DisplayRow> allRows() const { return m_proxy->allRows(); }

    // The header's popup menu for a column, built afresh; the caller owns it.
    QMenu *createHeaderMenu(GridColumn *column, QWidget *parent = nullptr);
    ColumnChooserDialog *showColumnChooser();

    // Used by the grid's own parts.
    void columnChanged(GridColumn *column, ColumnAspect aspect);
    void updateGroupSummaries();
    void commitCell(const QModelIndex &viewIndex, const QVariant &value, const QString &text);
    void toggleCheck(const QModelIndex &viewIndex);
    void notifyButtonClicked(GridColumn *column);
    void notifyKeyPressed(QKeyEvent *event);

signals:
    void editValueChanged(vorn::GridColumn *column, const QString &text);
    void buttonClicked(vorn::GridColumn *column);
    void cellClicked(int row, vorn::GridColumn *column);
    void cellDoubleClicked(int row, vorn::GridColumn *column);
    void keyPressed(QKeyEvent *event);
    void focusedRowChanged(int row);
    void columnsChanged(); // visibility, order or width of a column changed
    // A typed value the column cannot hold (a word in a number column): nothing was stored
    // and the cell shows the stored value again. The window tells the user.
    void cellRejected(vorn::GridColumn *column, const QString &error);

private:
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onCursorMoved(int row);
    void syncFromDataSet();
    void onProxyAboutToReset();
    void onProxyReset();
    void onHeaderClicked(int logicalIndex);
    void onHeaderMenuRequested(const QPoint &pos);
    void applySortIndicator();
    void invalidateFooter();
    void applyEditTriggers();

    GridView *m_view;
    GridFooter *m_footer;
    GridColumnModel *m_columnModel;
    GroupingProxyModel *m_proxy;
    GridItemDelegate *m_delegate;
    QList<GridColumn *> m_columns;
    std::vector<std::unique_ptr<GridSummaryGroup>> m_summaryGroups;
    QPointer<ColumnChooserDialog> m_chooser;

    bool m_rowSelect = true;
    bool m_enterMovesToNextCell = false;
    bool m_headerMenuEnabled = true;
    bool m_syncing = false;
    int m_focusedRow = -1;
    QSet<QString> m_expandedGroups; // key paths, kept across a rebuild of the groups
    QVector<int> m_groupsBeforeReset;
    bool m_proxyResetting = false;
    mutable QHash<const GridColumn *, double> m_footerCache;
};

} // namespace vorn
