/*
 * Keeps the tree's focused node and the dataset's cursor in step in both directions. A user move
 * of the current index reaches onCurrentChanged, which sets the dataset's record number; a cursor
 * move of the dataset reaches onCursorMoved, which calls syncFromDataSet to select the matching
 * node. m_syncing is raised while one side writes to the other, so a move is not echoed back, and
 * both sides hold off while the model is rebuilding. Every model reset runs syncFromDataSet again.
 */
#include "DataTree.h"

#include "DataTreeModel.h"
#include "WrapItemDelegate.h"
#include "platform/db/DataSet.h"

#include <QHeaderView>

namespace vorn {

// Rows keep their own heights, with no eliding and no horizontal scroll bar, so text wraps to the
// viewport width and each row grows to fit it; editing is off.
DataTree::DataTree(QWidget *parent) : QTreeView(parent), m_model(new DataTreeModel(this))
{
    setModel(m_model);
    setItemDelegate(new WrapItemDelegate(this));
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setWordWrap(true);
    setUniformRowHeights(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // selectionModel() exists only once a model is set, so this connection has to follow setModel
    // above.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DataTree::onCurrentChanged);
    // After a rebuild the focus goes back to the dataset's current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataTree::syncFromDataSet);
}

void DataTree::setDataSet(DataSet *dataSet, const QString &keyField, const QString &parentField,
                          const QString &displayField, const QString &rootValue)
{
    // The old dataset is read before the model switches, since afterwards dataSet() returns the
    // new one.
    if (DataSet *old = m_model->dataSet())
        disconnect(old, &DataSet::cursorMoved, this, &DataTree::onCursorMoved);
    m_model->setDataSet(dataSet, keyField, parentField, displayField, rootValue);
    if (dataSet)
        connect(dataSet, &DataSet::cursorMoved, this, &DataTree::onCursorMoved);
    syncFromDataSet();
}

DataSet *DataTree::dataSet() const
{
    return m_model->dataSet();
}

void DataTree::expandFirstTopLevelOneLevel()
{
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid())
        expand(first);
}

void DataTree::setSelectionStyle(const GridStyle &style)
{
    applySelectionStyle(this, style);
}

QModelIndex DataTree::indexOfRow(int dataSetRow) const
{
    return m_model->indexOfRow(dataSetRow);
}

int DataTree::currentRow() const
{
    return m_model->rowOf(currentIndex());
}

// A row of -1 (no node focused) leaves the cursor where it is. m_syncing is held around setRecNo
// so that onCursorMoved ignores the cursorMoved it raises.
void DataTree::onCurrentChanged()
{
    if (m_syncing || m_model->isResetting())
        return;
    const int row = m_model->rowOf(currentIndex());
    DataSet *ds = dataSet();
    if (row >= 0 && ds && ds->recNo() != row) {
        m_syncing = true;
        ds->setRecNo(row);
        m_syncing = false;
    }
}

void DataTree::onCursorMoved()
{
    DataSet *ds = dataSet();
    // Cursor moves during a dataset update are skipped.
    if (m_syncing || !ds || ds->updating() || m_model->isResetting())
        return;
    syncFromDataSet();
}

void DataTree::syncFromDataSet()
{
    DataSet *ds = dataSet();
    if (!ds || m_model->isResetting())
        return;
    const int row = ds->recNo();
    // A row of -1 does not return here: indexOfRow(-1) is invalid, so the selection is cleared
    // below.
    if (m_model->rowOf(currentIndex()) == row && row >= 0)
        return;
    // setCurrentIndex fires currentChanged; the flag keeps onCurrentChanged from writing the row
    // back.
    m_syncing = true;
    const QModelIndex target = m_model->indexOfRow(row);
    if (target.isValid()) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        scrollTo(target);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DataTree::resizeEvent(QResizeEvent *event)
{
    // A delayed relayout measures the wrapped rows again at the new width.
    QTreeView::resizeEvent(event);
    // Wrapped rows change height with the width.
    scheduleDelayedItemsLayout();
}

} // namespace vorn
