/*
 * Presents a DataSet's flat rows as a tree model. rebuild makes one Node per row in m_nodes, hangs
 * each under the node whose key equals its parent key and collects the rest in m_top; every model
 * index carries a pointer to its Node, so rowOf, parent and data read straight from it. Structural
 * signals of the dataset are bracketed by beginChange and endChange into one model reset that
 * rebuilds at its end, and while m_resetting holds, every query answers empty. A value change
 * rebuilds only when a key or parent key changed.
 */
#include "DataTreeModel.h"

#include <QHash>

namespace vorn {

DataTreeModel::DataTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

DataTreeModel::~DataTreeModel() = default;

void DataTreeModel::setDataSet(DataSet *dataSet, const QString &keyField,
                               const QString &parentField, const QString &displayField,
                               const QString &rootValue)
{
    // The reset starts before anything changes, so views drop their indexes, which point into the
    // old nodes.
    beginResetModel();
    // Every connection from the old dataset to this model is dropped, the destroyed handler
    // included.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    m_keyField = keyField;
    m_parentField = parentField;
    m_displayField = displayField;
    // Trimmed because keyText trims the parent keys it is compared with.
    m_rootValue = rootValue.trimmed();
    if (m_dataSet) {
        connect(m_dataSet, &QAbstractItemModel::modelAboutToBeReset, this,
                &DataTreeModel::beginChange);
        connect(m_dataSet, &QAbstractItemModel::modelReset, this, &DataTreeModel::endChange);
        connect(m_dataSet, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &DataTreeModel::beginChange);
        connect(m_dataSet, &QAbstractItemModel::rowsInserted, this, &DataTreeModel::endChange);
        connect(m_dataSet, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &DataTreeModel::beginChange);
        connect(m_dataSet, &QAbstractItemModel::rowsRemoved, this, &DataTreeModel::endChange);
        connect(m_dataSet, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &DataTreeModel::beginChange);
        connect(m_dataSet, &QAbstractItemModel::layoutChanged, this, &DataTreeModel::endChange);
        connect(m_dataSet, &QAbstractItemModel::dataChanged, this, &DataTreeModel::onDataChanged);
        // The QPointer is null by now; the nodes are cleared inside a reset so no view keeps an
        // index into them.
        connect(m_dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_nodes.clear();
            m_top.clear();
            endResetModel();
        });
    }
    rebuild();
    endResetModel();
}

// Only the first of several begin signals starts a reset; endChange without a pending begin does
// nothing, so each pair of signals gives exactly one reset and one rebuild.
void DataTreeModel::beginChange()
{
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void DataTreeModel::endChange()
{
    if (!m_resetting)
        return;
    rebuild();
    m_resetting = false;
    endResetModel();
}

// A field that was not found (-1) or a null value both give an empty key.
QString DataTreeModel::keyText(int row, int field) const
{
    return field < 0 || m_dataSet->isNull(row, field) ? QString()
                                                      : m_dataSet->text(row, field).trimmed();
}

void DataTreeModel::rebuild()
{
    m_top.clear();
    m_nodes.clear();
    if (!m_dataSet)
        return;
    m_key = m_dataSet->fieldIndex(m_keyField);
    m_parent = m_dataSet->fieldIndex(m_parentField);
    m_display = m_dataSet->fieldIndex(m_displayField);
    const int n = m_dataSet->recordCount();
    // m_nodes is sized once, so the Node addresses taken into byKey, children and model indexes
    // hold until the next rebuild. Because it was cleared first, every node starts with no parent
    // and no children.
    m_nodes.resize(n);
    QHash<QString, Node *> byKey;
    byKey.reserve(n);
    for (int r = 0; r < n; ++r) {
        Node &node = m_nodes[r];
        node.row = r;
        node.key = keyText(r, m_key);
        node.parentKey = keyText(r, m_parent);
        // Rows with an empty key can be no one's parent; with duplicate keys the first row wins.
        if (!node.key.isEmpty() && !byKey.contains(node.key))
            byKey.insert(node.key, &node);
    }
    for (int r = 0; r < n; ++r) {
        Node &node = m_nodes[r];
        // A parent key that matches no row gives nullptr, so the node goes to the top level.
        Node *parent = node.parentKey == m_rootValue ? nullptr : byKey.value(node.parentKey);
        // A node may not hang under itself or under one of its own descendants.
        for (Node *p = parent; p; p = p->parent) {
            if (p == &node) {
                parent = nullptr;
                break;
            }
        }
        std::vector<Node *> &siblings = parent ? parent->children : m_top;
        node.parent = parent;
        // The position among siblings is the row number of the node's model index.
        node.position = int(siblings.size());
        siblings.push_back(&node);
    }
}

void DataTreeModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_resetting || !m_dataSet)
        return;
    // Rows past the built nodes are ignored.
    for (int r = topLeft.row(); r <= bottomRight.row() && r < int(m_nodes.size()); ++r) {
        const Node &node = m_nodes[r];
        if (node.key != keyText(r, m_key) || node.parentKey != keyText(r, m_parent)) {
            // A node moved in the tree: build it anew.
            beginResetModel();
            rebuild();
            endResetModel();
            return;
        }
    }
    // A dataset range can be scattered over the tree, so each row gets its own index and signal.
    for (int r = topLeft.row(); r <= bottomRight.row() && r < int(m_nodes.size()); ++r) {
        const QModelIndex i = indexOfRow(r);
        emit dataChanged(i, i);
    }
}

QModelIndex DataTreeModel::indexOfRow(int dataSetRow) const
{
    if (m_resetting || dataSetRow < 0 || dataSetRow >= int(m_nodes.size()))
        return {};
    const Node &node = m_nodes[dataSetRow];
    // createIndex takes a non-const pointer; the node is only read through it.
    return createIndex(node.position, 0, const_cast<Node *>(&node));
}

int DataTreeModel::rowOf(const QModelIndex &idx) const
{
    if (!idx.isValid() || m_resetting)
        return -1;
    return static_cast<const Node *>(idx.internalPointer())->row;
}

QModelIndex DataTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists; the parent's Node decides which child list is read.
    if (column != 0 || row < 0 || m_resetting)
        return {};
    const std::vector<Node *> &list =
        parent.isValid() ? static_cast<const Node *>(parent.internalPointer())->children : m_top;
    if (row >= int(list.size()))
        return {};
    return createIndex(row, 0, list[row]);
}

QModelIndex DataTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || m_resetting)
        return {};
    const Node *p = static_cast<const Node *>(child.internalPointer())->parent;
    // The parent's index uses its position among its own siblings as the row.
    return p ? createIndex(p->position, 0, const_cast<Node *>(p)) : QModelIndex();
}

int DataTreeModel::rowCount(const QModelIndex &parent) const
{
    if (m_resetting)
        return 0;
    if (!parent.isValid())
        return int(m_top.size());
    // Only column 0 of a node has children.
    if (parent.column() != 0)
        return 0;
    return int(static_cast<const Node *>(parent.internalPointer())->children.size());
}

int DataTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DataTreeModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || m_resetting || !m_dataSet || m_display < 0)
        return {};
    // The tooltip carries the same text as the cell, so a long value can be read whole.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const int row = static_cast<const Node *>(idx.internalPointer())->row;
    return m_dataSet->isNull(row, m_display) ? QString() : m_dataSet->text(row, m_display);
}

Qt::ItemFlags DataTreeModel::flags(const QModelIndex &idx) const
{
    // Items can be selected but are never editable.
    return idx.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace vorn
