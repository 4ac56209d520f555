#pragma once

#include "platform/db/DataSet.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <vector>

namespace vorn {

// A DataSet seen as a tree: each row is a node, placed under the row whose key field equals
// its parent field; rows whose parent field holds the root value are the top level. Keys are
// compared as trimmed text. A row whose parent does not exist shows at the top level, so no
// row is lost from sight. The tree is built anew whenever rows come or go.
class DataTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit DataTreeModel(QObject *parent = nullptr);
    ~DataTreeModel() override;

    void setDataSet(DataSet *dataSet, const QString &keyField, const QString &parentField,
                    const QString &displayField, const QString &rootValue);
    DataSet *dataSet() const { return m_dataSet; }
    bool isResetting() const { return m_resetting; }

    QModelIndex indexOfRow(int dataSetRow) const;
    int rowOf(const QModelIndex &index) const; // dataset row, -1 for none

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node
    {
        int row = -1;
        Node *parent = nullptr;
        int position = 0; // among the parent's children
        QString key, parentKey;
        std::vector<Node *> children;
    };
    void rebuild();
    void beginChange();
    void endChange();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    QString keyText(int row, int field) const;

    QPointer<DataSet> m_dataSet;
    QString m_keyField, m_parentField, m_displayField, m_rootValue;
    int m_key = -1, m_parent = -1, m_display = -1;
    std::vector<Node> m_nodes; // one per dataset row, in dataset order
    std::vector<Node *> m_top;
    bool m_resetting = false;
};

} // namespace vorn
