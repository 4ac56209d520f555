/*
 * Builds a table widget that shows a DataSet through a GridColumnModel wrapped by a
 * GroupingProxyModel and drawn by a GridView, with a GridFooter below it. Columns live in
 * m_columns, and each column's position there is also its model column and logical header section.
 * Sorting and grouping are handed to the proxy as column indices. Proxy resets are bracketed so
 * that open groups are remembered and reopened, and the view's current index is put back on the
 * dataset cursor afterwards. m_syncing stops the cursor and the current index from echoing each
 * other's changes.
 */
#include "DataGrid.h"

#include "ColumnChooserDialog.h"
#include "DisplayFormat.h"
#include "GridColumnModel.h"
#include "GridFooter.h"
#include "GridItemDelegate.h"
#include "GridSummaryGroup.h"
#include "GridView.h"
#include "platform/db/DataSet.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Sets the flag for one scope and then restores its earlier value rather than clearing it, so a
// nested guard leaves an outer guard's flag still true.
class Guard
{
public:
    explicit Guard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Guard() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

// Invalid and null values both map to one fixed marker instead of toString(), so they form a
// single key when open group paths are built.
QString keyText(const QVariant &v)
{
    return !v.isValid() || v.isNull() ? QStringLiteral("\x01") : v.toString();
}

} // namespace

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_view(new GridView(this)), m_footer(new GridFooter(this)),
      m_columnModel(new GridColumnModel(this)), m_proxy(new GroupingProxyModel(this)),
      m_delegate(new GridItemDelegate(this))
{
    // The proxy gets its source before the view gets the proxy, so the view's first layout already
    // sees the full model chain.
    m_proxy->setSourceModel(m_columnModel);
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(m_delegate);
    // The footer starts hidden; isFooterVisible() reads this explicit state.
    m_footer->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    setFocusProxy(m_view);

    QHeaderView *header = m_view->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    // Logical index -1 means no section shows a sort arrow until a sort key exists.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            &DataGrid::onHeaderMenuRequested);
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::onHeaderClicked);
    // The width is stored only for positive sizes of shown sections, so hiding a column does not
    // overwrite its width; the Visibility branch of columnChanged() restores that width when the
    // column is shown again.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        GridColumn *col = m_columns.value(logical);
        if (col && size > 0 && !m_view->header()->isSectionHidden(logical))
            col->m_width = size;
        m_footer->update();
        emit columnsChanged();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        m_footer->update();
        emit columnsChanged();
    });
    // The footer repaints on horizontal scrolling so its cells stay under their columns.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));

    // This must come after setModel(): the view's selection model is only created there.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DataGrid::onCurrentChanged);
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // The proxy turns the view index into a dataset row, and the column is looked up by
        // logical index.
        emit cellClicked(m_proxy->sourceRow(index), m_columns.value(index.column()));
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        emit cellDoubleClicked(m_proxy->sourceRow(index), m_columns.value(index.column()));
    });
    // Between these two signals m_proxyResetting is true, so proxy indices are not used while the
    // groups are rebuilt.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this,
            &DataGrid::onProxyAboutToReset);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::onProxyReset);
    // Any change to cell data or rows drops the cached footer totals.
    connect(m_columnModel, &QAbstractItemModel::dataChanged, this, &DataGrid::invalidateFooter);
    connect(m_columnModel, &QAbstractItemModel::rowsInserted, this, &DataGrid::invalidateFooter);
    connect(m_columnModel, &QAbstractItemModel::rowsRemoved, this, &DataGrid::invalidateFooter);
    connect(m_columnModel, &QAbstractItemModel::modelReset, this, &DataGrid::invalidateFooter);

    // Brings the view's selection behaviour in line with the default of m_rowSelect.
    setRowSelect(true);
    applyEditTriggers();
}

DataGrid::~DataGrid()
{
    // Summary groups point at columns; they go first.
    m_summaryGroups.clear();
}

// Disconnects the old dataset first, so its cursor moves no longer reach this grid. The final sync
// puts the current index on the new dataset's cursor, or clears it when there is none.
void DataGrid::setDataSet(DataSet *dataSet)
{
    if (DataSet *old = m_columnModel->dataSet())
        disconnect(old, &DataSet::cursorMoved, this, &DataGrid::onCursorMoved);
    m_columnModel->setDataSet(dataSet);
    if (dataSet)
        connect(dataSet, &DataSet::cursorMoved, this, &DataGrid::onCursorMoved);
    syncFromDataSet();
}

DataSet *DataGrid::dataSet() const
{
    return m_columnModel->dataSet();
}

// ---- columns ---------------------------------------------------------------------------------

GridColumn *DataGrid::addColumn(const QString &name, const QString &fieldName,
                                const QString &caption)
{
    // The new column's index is its position in m_columns. Every m_columns.value(logicalIndex)
    // lookup in this file relies on that match with the model column and header section.
    auto *col = new GridColumn(this, int(m_columns.size()), name, fieldName, caption);
    m_columns.append(col);
    m_columnModel->appendColumn(col);
    m_view->header()->resizeSection(col->index(), col->width());
    emit columnsChanged();
    return col;
}

// Checks names before field names. If column A is named "Price" and column B has field "Price",
// column("price") returns A.
GridColumn *DataGrid::column(const QString &nameOrField) const
{
    for (GridColumn *col : m_columns)
        if (col->name().compare(nameOrField, Qt::CaseInsensitive) == 0)
            return col;
    for (GridColumn *col : m_columns)
        if (col->fieldName().compare(nameOrField, Qt::CaseInsensitive) == 0)
            return col;
    return nullptr;
}

// Walks header positions from left to right and maps each one to its logical section. Columns
// whose own visible flag is off are skipped.
QList<GridColumn *> DataGrid::visibleColumns() const
{
    QList<GridColumn *> out;
    const QHeaderView *header = m_view->header();
    for (int v = 0; v < header->count(); ++v) {
        GridColumn *col = m_columns.value(header->logicalIndex(v));
        if (col && col->isVisible())
            out.append(col);
    }
    return out;
}

int DataGrid::visualIndex(const GridColumn *column) const
{
    return column ? m_view->header()->visualIndex(column->index()) : -1;
}

// Out-of-range targets are clamped. With four sections, a target of 10 moves the column to
// position 3.
void DataGrid::moveColumn(GridColumn *column, int visualIndex)
{
    if (!column)
        return;
    QHeaderView *header = m_view->header();
    visualIndex = qBound(0, visualIndex, header->count() - 1);
    const int from = header->visualIndex(column->index());
    if (from != visualIndex)
        header->moveSection(from, visualIndex);
}

// Hidden columns are left at their stored width.
void DataGrid::bestFit(GridColumn *column)
{
    if (column && column->isVisible())
        m_view->resizeColumnToContents(column->index());
}

// Binding, Display and Editing changes alter what cells show, so the footer totals are recomputed.
// Caption and Width changes only touch the header.
void DataGrid::columnChanged(GridColumn *column, ColumnAspect aspect)
{
    QHeaderView *header = m_view->header();
    switch (aspect) {
    case ColumnAspect::Binding:
    case ColumnAspect::Display:
    case ColumnAspect::Editing:
        m_columnModel->columnChanged(column);
        invalidateFooter();
        break;
    case ColumnAspect::Caption:
        m_columnModel->headerChanged(column);
        emit columnsChanged();
        break;
    case ColumnAspect::Visibility:
        header->setSectionHidden(column->index(), !column->isVisible());
        // Reapplies the column's stored width when it is shown again.
        if (column->isVisible())
            header->resizeSection(column->index(), column->width());
        m_footer->update();
        emit columnsChanged();
        break;
    case ColumnAspect::Width:
        header->resizeSection(column->index(), column->width());
        emit columnsChanged();
        break;
    case ColumnAspect::Footer:
        invalidateFooter();
        break;
    }
}

// ---- options ---------------------------------------------------------------------------------

void DataGrid::setRowSelect(bool rowSelect)
{
    // Reselects the current cell, or its whole row, to match the new mode. The guard keeps any
    // currentChanged this causes from being pushed to the dataset.
    m_rowSelect = rowSelect;
    m_view->setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows
                                           : QAbstractItemView::SelectItems);
    m_view->setAllColumnsShowFocus(rowSelect);
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) {
        Guard guard(m_syncing);
        m_view->selectionModel()->select(
            current, QItemSelectionModel::ClearAndSelect |
                         (rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    }
}

void DataGrid::setEditable(bool editable)
{
    // Edit triggers depend on editability, so they are reapplied.
    m_columnModel->setEditable(editable);
    applyEditTriggers();
}

bool DataGrid::isEditable() const
{
    return m_columnModel->isEditable();
}

void DataGrid::postEdit()
{
    // Acts only while an editor widget sits on the current cell; the delegate commits its value
    // through commitCell().
    if (QWidget *editor = m_view->indexWidget(m_view->currentIndex()))
        m_delegate->commitAndClose(editor);
}

void DataGrid::applyEditTriggers()
{
    // When editable, editing starts on a double-click, on a click in a selected cell, on the edit
    // key or on any typed key; otherwise cells never open an editor.
    m_view->setEditTriggers(
        isEditable() ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                     : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setHeadersCentered(bool centered)
{
    m_view->header()->setDefaultAlignment(centered ? Qt::AlignCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter);
}

void DataGrid::setHeaderStyle(const GridStyle &style)
{
    applyHeaderStyle(m_view->header(), style);
}

void DataGrid::setSelectionStyle(const GridStyle &style)
{
    applySelectionStyle(m_view, style);
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
}

bool DataGrid::isFooterVisible() const
{
    // Uses isHidden() so that the requested state is reported even while the grid itself is not on
    // screen.
    return !m_footer->isHidden();
}

// ---- sorting and grouping --------------------------------------------------------------------

QList<DataGrid::SortKey> DataGrid::sortKeys() const
{
    QList<SortKey> out;
    // Proxy keys whose column index has no GridColumn are dropped.
    for (const GroupingProxyModel::SortKey &k : m_proxy->sortKeys())
        if (GridColumn *col = m_columns.value(k.column))
            out.append({col, k.order});
    return out;
}

void DataGrid::setSortKeys(const QList<SortKey> &keys)
{
    QVector<GroupingProxyModel::SortKey> out;
    for (const SortKey &k : keys) {
        // Null columns and columns of another grid are skipped. For a repeated column only the
        // first key counts, so [(A, asc), (B, desc), (A, desc)] becomes A ascending, then B
        // descending.
        if (!k.column || k.column->grid() != this)
            continue;
        bool seen = false;
        for (const auto &o : std::as_const(out))
            seen = seen || o.column == k.column->index();
        if (!seen)
            out.append({k.column->index(), k.order});
    }
    m_proxy->setSortKeys(out);
    applySortIndicator();
}

void DataGrid::sortBy(GridColumn *column, Qt::SortOrder order)
{
    if (!column)
        return;
    // Grouped columns keep their own order; the new sort replaces any other.
    QList<SortKey> keys;
    // With groups [G] and keys [(G, asc), (X, desc)], sortBy(Y, asc) gives [(G, asc), (Y, asc)].
    // Sorting by G itself moves G's key to the end with the new order.
    const QList<GridColumn *> groups = groupColumns();
    for (const SortKey &k : sortKeys())
        if (groups.contains(k.column) && k.column != column)
            keys.append(k);
    keys.append({column, order});
    setSortKeys(keys);
}

void DataGrid::clearSorting(GridColumn *column)
{
    QList<SortKey> keys;
    // A null column clears every key, including those of grouped columns.
    if (column)
        for (const SortKey &k : sortKeys())
            if (k.column != column)
                keys.append(k);
    setSortKeys(keys);
}

QList<GridColumn *> DataGrid::groupColumns() const
{
    QList<GridColumn *> out;
    for (int c : m_proxy->groupColumns())
        if (GridColumn *col = m_columns.value(c))
            out.append(col);
    return out;
}

void DataGrid::setGroupColumns(const QList<GridColumn *> &columns)
{
    QVector<int> out;
    // Null columns, columns of other grids and duplicates are dropped before the proxy regroups.
    for (GridColumn *col : columns)
        if (col && col->grid() == this && !out.contains(col->index()))
            out.append(col->index());
    m_proxy->setGroupColumns(out);
}

void DataGrid::groupBy(GridColumn *column)
{
    QList<GridColumn *> groups = groupColumns();
    // The column is added after the existing group columns; a column already grouped causes no
    // regroup.
    if (column && !groups.contains(column)) {
        groups.append(column);
        setGroupColumns(groups);
    }
}

void DataGrid::ungroup(GridColumn *column)
{
    QList<GridColumn *> groups = groupColumns();
    // The proxy is regrouped only when the column really was a group column.
    if (groups.removeAll(column) > 0)
        setGroupColumns(groups);
}

void DataGrid::clearGrouping()
{
    setGroupColumns({});
}

void DataGrid::expandAllGroups()
{
    // Expanding is skipped for flat rows; collapsing is always passed to the view.
    if (m_proxy->isGrouped())
        m_view->expandAll();
}

void DataGrid::collapseAllGroups()
{
    m_view->collapseAll();
}

bool DataGrid::isGroupRow(const QModelIndex &viewIndex) const
{
    return m_proxy->isGroupRow(viewIndex);
}

void DataGrid::applySortIndicator()
{
    const QVector<GroupingProxyModel::SortKey> keys = m_proxy->sortKeys();
    const QVector<int> groups = m_proxy->groupColumns();
    // The arrow goes to the first sort key whose column is not grouped, since grouped columns keep
    // their own order. When there is no such key, the arrow is cleared.
    for (const auto &k : keys) {
        if (!groups.contains(k.column)) {
            m_view->header()->setSortIndicator(k.column, k.order);
            return;
        }
    }
    m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void DataGrid::onHeaderClicked(int logicalIndex)
{
    GridColumn *col = m_columns.value(logicalIndex);
    if (!col)
        return;
    // A first click sorts ascending. A click on the column that already has a key flips its order,
    // so (X, asc) becomes (X, desc). A grouped column is always sorted ascending.
    Qt::SortOrder order = Qt::AscendingOrder;
    const QList<GridColumn *> groups = groupColumns();
    for (const SortKey &k : sortKeys())
        if (k.column == col && !groups.contains(col))
            order = k.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortBy(col, order);
}

void DataGrid::onProxyAboutToReset()
{
    // From here until onProxyReset(), onCurrentChanged() and syncFromDataSet() do nothing, because
    // indices of the old grouping are about to vanish.
    m_proxyResetting = true;
    m_expandedGroups.clear();
    // Saved so that onProxyReset() reopens groups only if the same columns are still grouped.
    m_groupsBeforeReset = m_proxy->groupColumns();
    if (!m_proxy->isGrouped())
        return;
    // Remember which groups were open, by the values on their path.
    std::function<void(const QModelIndex &, const QString &)> walk = [&](const QModelIndex &parent,
                                                                         const QString &path) {
        const int n = m_proxy->rowCount(parent);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = m_proxy->index(r, 0, parent);
            // Group rows are taken to come before data rows under a parent; the walk stops at the
            // first data row.
            if (!m_proxy->isGroupRow(i))
                return;
            // Children of a closed group are not walked, so an open inner group under a closed
            // outer group is not remembered.
            if (!m_view->isExpanded(i))
                continue;
            // The path joins every group value from the top. An outer group "East" with an open
            // inner group "A" gives separator+"East", then separator+"East"+separator+"A".
            const QString p =
                path + QLatin1Char('\x1f') + keyText(i.data(GroupingProxyModel::GroupValueRole));
            m_expandedGroups.insert(p);
            walk(i, p);
        }
    };
    walk(QModelIndex(), QString());
}

void DataGrid::onProxyReset()
{
    m_proxyResetting = false;
    // Tree decoration is shown only when there are groups to open.
    m_view->setRootIsDecorated(m_proxy->isGrouped());
    // Groups are matched by their value paths, not by their row positions, so a group that still
    // exists reopens even if sorting moved it.
    if (m_proxy->isGrouped() && m_groupsBeforeReset == m_proxy->groupColumns() &&
        !m_expandedGroups.isEmpty()) {
        std::function<void(const QModelIndex &, const QString &)> walk =
            [&](const QModelIndex &parent, const QString &path) {
                const int n = m_proxy->rowCount(parent);
                for (int r = 0; r < n; ++r) {
                    const QModelIndex i = m_proxy->index(r, 0, parent);
                    if (!m_proxy->isGroupRow(i))
                        return;
                    const QString p = path + QLatin1Char('\x1f') +
                                      keyText(i.data(GroupingProxyModel::GroupValueRole));
                    if (m_expandedGroups.contains(p)) {
                        m_view->expand(i);
                        walk(i, p);
                    }
                }
            };
        walk(QModelIndex(), QString());
    }
    // Paths are only useful across one reset; keeping them could reopen groups after a later,
    // unrelated rebuild.
    m_expandedGroups.clear();
    applySortIndicator();
    invalidateFooter();
    // Puts the current index back on the dataset cursor, since syncing was skipped during the
    // reset.
    syncFromDataSet();
}

// ---- cursor ----------------------------------------------------------------------------------

void DataGrid::onCurrentChanged(const QModelIndex &, const QModelIndex &)
{
    if (m_syncing || m_proxyResetting)
        return;
    // The current index is read back from the view: a commit on the way here may have
    // rebuilt the groups, leaving the signal's index stale.
    const int row = m_proxy->sourceRow(m_view->currentIndex());
    DataSet *ds = dataSet();
    // A group row maps to -1 and leaves the dataset cursor alone. Under the guard, the cursorMoved
    // signal caused by setRecNo() is ignored by onCursorMoved().
    if (row >= 0 && ds && ds->recNo() != row) {
        Guard guard(m_syncing);
        ds->setRecNo(row);
    }
    // Also emitted when a group row gets focus, with -1.
    if (row != m_focusedRow) {
        m_focusedRow = row;
        emit focusedRowChanged(row);
    }
}

void DataGrid::onCursorMoved(int)
{
    DataSet *ds = dataSet();
    // While a dataset is walked with its display suspended the grid waits for the end.
    if (m_syncing || !ds || ds->updating())
        return;
    syncFromDataSet();
}

void DataGrid::syncFromDataSet()
{
    DataSet *ds = dataSet();
    if (!ds || m_proxyResetting)
        return;
    const int row = ds->recNo();
    const QModelIndex current = m_view->currentIndex();
    // A cursor outside the model's rows, such as -1 on an empty dataset, clears the view's current
    // index.
    if (row < 0 || row >= m_columnModel->rowCount()) {
        if (current.isValid()) {
            Guard guard(m_syncing);
            m_view->selectionModel()->clear();
        }
    } else if (m_proxy->sourceRow(current) != row) {
        // The view keeps its current column. With no current cell, the first visible focusable
        // column is used, then the first visible column, then column 0. For example, with shown
        // columns [A, B] where only B is focusable, B is used.
        int column = current.isValid() ? current.column() : -1;
        if (column < 0) {
            const QList<GridColumn *> shown = visibleColumns();
            for (GridColumn *col : shown) {
                if (col->isFocusable()) {
                    column = col->index();
                    break;
                }
            }
            if (column < 0)
                column = shown.isEmpty() ? 0 : shown.first()->index();
        }
        // The guard stops the new current index from being written back to the dataset as if the
        // user had moved it.
        const QModelIndex target = m_proxy->indexOfSourceRow(row, column);
        Guard guard(m_syncing);
        m_view->selectionModel()->setCurrentIndex(
            target, QItemSelectionModel::ClearAndSelect |
                        (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        m_view->scrollTo(target);
    }
    // The focused row comes from the dataset cursor here, not from the view, so an out-of-range
    // cursor reports -1.
    const int focused = row >= 0 && row < m_columnModel->rowCount() ? row : -1;
    if (focused != m_focusedRow) {
        m_focusedRow = focused;
        emit focusedRowChanged(focused);
    }
}

int DataGrid::focusedRow() const
{
    // Read from the view each time, so a group row or no current cell gives -1 from the proxy.
    return m_proxy->sourceRow(m_view->currentIndex());
}

GridColumn *DataGrid::focusedColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? m_columns.value(current.column()) : nullptr;
}

QModelIndex DataGrid::viewIndex(int dataSetRow, GridColumn *column) const
{
    return column ? m_proxy->indexOfSourceRow(dataSetRow, column->index()) : QModelIndex();
}

QVariant DataGrid::cellValue(int dataSetRow, GridColumn *column) const
{
    return column ? m_columnModel->rawValue(dataSetRow, column->index()) : QVariant();
}

QString DataGrid::cellText(int dataSetRow, GridColumn *column) const
{
    return column ? m_columnModel->displayText(dataSetRow, column->index()) : QString();
}

// ---- editing ---------------------------------------------------------------------------------

void DataGrid::commitCell(const QModelIndex &viewIndex, const QVariant &value, const QString &text)
{
    GridColumn *col = m_columns.value(viewIndex.column());
    const int row = m_proxy->sourceRow(viewIndex);
    if (!col || row < 0)
        return;
    QVariant stored = value;
    // Only text or an empty value goes through the checks; typed values, such as the bool from
    // toggleCheck(), are stored as they are.
    if (value.typeId() == QMetaType::QString || !value.isValid()) {
        // Typed text: refused before anything is stored when the column cannot hold it.
        QString refusal = col->check() ? col->check()(text) : QString();
        if (refusal.isEmpty() && col->capacity().kind != ColumnCapacity::Kind::Unknown) {
            const ColumnValue read = readColumnValue(text, col->capacity(), col->headerText());
            refusal = read.refusal;
            stored = read.value;
        }
        if (!refusal.isEmpty()) {
            emit cellRejected(col, refusal);
            return;
        }
    }
    QString error;
    {
        // Storing puts the cursor on the edited row, which the view shows already (or is
        // leaving: then it moves the cursor on by itself afterwards).
        Guard guard(m_syncing);
        // The model returns a non-empty message when the dataset refuses the write.
        error = m_columnModel->writeCell(row, col->index(), stored);
    }
    if (!error.isEmpty()) {
        emit cellRejected(col, error);
        return;
    }
    // The column's signal is emitted before the grid's.
    emit col->editValueChanged(text);
    emit editValueChanged(col, text);
}

void DataGrid::toggleCheck(const QModelIndex &viewIndex)
{
    const bool checked = viewIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Passing a bool skips the text checks. The text is the new state, so a checked cell sends
    // "False".
    commitCell(viewIndex, !checked, checked ? QStringLiteral("False") : QStringLiteral("True"));
}

void DataGrid::notifyButtonClicked(GridColumn *column)
{
    if (!column)
        return;
    emit column->buttonClicked();
    emit buttonClicked(column);
}

void DataGrid::notifyKeyPressed(QKeyEvent *event)
{
    emit keyPressed(event);
}

// ---- summaries -------------------------------------------------------------------------------

GridSummaryGroup *DataGrid::addSummaryGroup()
{
    // The grid owns the group. Its items reach the proxy only when updateGroupSummaries() runs.
    m_summaryGroups.push_back(std::unique_ptr<GridSummaryGroup>(new GridSummaryGroup(this)));
    return m_summaryGroups.back().get();
}

QList<GridSummaryGroup *> DataGrid::summaryGroups() const
{
    QList<GridSummaryGroup *> out;
    for (const auto &g : m_summaryGroups)
        out.append(g.get());
    return out;
}

void DataGrid::updateGroupSummaries()
{
    QVector<GroupingProxyModel::GroupSummary> summaries;
    // Each item is sent with the indices of its group's linked columns. A group linked to [A, B]
    // with items on C and D gives two entries, each shown for A and B.
    for (const auto &g : m_summaryGroups) {
        QVector<int> shownFor;
        for (GridColumn *col : g->links())
            shownFor.append(col->index());
        for (const GridSummaryItem &item : g->items())
            summaries.append({item.column->index(), item.kind, item.format, shownFor});
    }
    m_proxy->setGroupSummaries(summaries);
}

double DataGrid::footerValue(GridColumn *column) const
{
    if (!column || column->footerKind() == SummaryKind::None)
        return 0;
    // Cached per column until invalidateFooter(); any change to model data clears the cache.
    const auto cached = m_footerCache.constFind(column);
    if (cached != m_footerCache.constEnd())
        return *cached;
    const int rows = m_columnModel->rowCount();
    double value = 0;
    if (column->footerKind() == SummaryKind::Count) {
        // Count is the number of dataset rows, null cells included.
        value = rows;
    } else {
        // Every other kind adds up the values. Text is trimmed and parsed, and nulls and
        // unparsable values are skipped, so "12 ", null, "x" and 3.5 give 15.5.
        for (int r = 0; r < rows; ++r) {
            const QVariant v = m_columnModel->rawValue(r, column->index());
            if (!v.isValid() || v.isNull())
                continue;
            bool ok = false;
            const double d = v.metaType().id() == QMetaType::QString
                                 ? v.toString().trimmed().toDouble(&ok)
                                 : v.toDouble(&ok);
            if (ok)
                value += d;
        }
    }
    m_footerCache.insert(column, value);
    return value;
}

QString DataGrid::footerText(GridColumn *column) const
{
    if (!column || column->footerKind() == SummaryKind::None)
        return QString();
    return formatFloat(column->footerFormat(), footerValue(column));
}

void DataGrid::invalidateFooter()
{
    // Clears every column's total; the footer recomputes them lazily when it paints.
    m_footerCache.clear();
    m_footer->update();
}

// ---- header menu -----------------------------------------------------------------------------

QMenu *DataGrid::createHeaderMenu(GridColumn *column, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("HeaderMenu"));
    // A QPointer becomes null if the column is deleted while the menu is open; sortBy, groupBy and
    // bestFit then return without doing anything.
    QPointer<GridColumn> col(column);
    // Each action gets an object name so that it can be found by name.
    auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    if (column) {
        bool sorted = false;
        for (const SortKey &k : sortKeys())
            sorted = sorted || k.column == column;
        add("actSortAscending", QStringLiteral("升序排序"),
            [this, col] { sortBy(col, Qt::AscendingOrder); });
        add("actSortDescending", QStringLiteral("降序排序"),
            [this, col] { sortBy(col, Qt::DescendingOrder); });
        add("actClearSorting", QStringLiteral("清除排序"), [this, col] {
            // The explicit null test matters here: clearSorting(nullptr) would drop every sort
            // key, not just this column's.
            if (col)
                clearSorting(col);
        })->setEnabled(sorted);
        menu->addSeparator();
        // A column offers either ungrouping or grouping, depending on whether it is grouped now.
        if (groupColumns().contains(column))
            add("actUngroup", QStringLiteral("取消分组"), [this, col] { ungroup(col); });
        else
            add("actGroupByColumn", QStringLiteral("按此列分组"), [this, col] { groupBy(col); });
    }
    if (m_proxy->isGrouped()) {
        add("actClearGrouping", QStringLiteral("清除全部分组"), [this] { clearGrouping(); });
        add("actExpandAll", QStringLiteral("全部展开"), [this] { expandAllGroups(); });
        add("actCollapseAll", QStringLiteral("全部折叠"), [this] { collapseAllGroups(); });
    }
    menu->addSeparator();
    add("actColumnChooser", QStringLiteral("列选择器"), [this] { showColumnChooser(); });
    if (column)
        add("actBestFit", QStringLiteral("最佳宽度"), [this, col] { bestFit(col); });
    add("actBestFitAll", QStringLiteral("最佳宽度(所有列)"), [this] {
        for (GridColumn *c : visibleColumns())
            bestFit(c);
    });
    menu->addSeparator();
    // The checkable action shows the footer's current state, and toggling it passes the new state
    // on.
    QAction *footer = add("actShowFooter", QStringLiteral("显示合计栏"),
                          [this](bool on) { setFooterVisible(on); });
    footer->setCheckable(true);
    footer->setChecked(isFooterVisible());
    return menu;
}

void DataGrid::onHeaderMenuRequested(const QPoint &pos)
{
    if (!m_headerMenuEnabled)
        return;
    QHeaderView *header = m_view->header();
    // Outside any section, logicalIndexAt() gives -1 and no column is found, so the menu has only
    // the grid-wide entries.
    QMenu *menu = createHeaderMenu(m_columns.value(header->logicalIndexAt(pos)), this);
    menu->exec(header->mapToGlobal(pos));
    // exec() blocks until the menu closes, so the menu is deleted only after any chosen action has
    // run.
    delete menu;
}

ColumnChooserDialog *DataGrid::showColumnChooser()
{
    // One dialog is reused. The QPointer becomes null if the dialog is destroyed, and a new one is
    // then built.
    if (!m_chooser)
        m_chooser = new ColumnChooserDialog(this);
    // Refreshed before showing, so the list matches the current columns and their visibility.
    m_chooser->refresh();
    m_chooser->show();
    m_chooser->raise();
    return m_chooser;
}

} // namespace vorn
