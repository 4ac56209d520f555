#pragma once

#include "GridStyle.h"

#include <QTreeView>

namespace vorn {

class DataSet;
class DataTreeModel;

// A DataSet shown as a tree by key and parent fields, one column showing one field: the
// category trees of the windows. No headers, whole-row selection, rows as tall as their
// wrapped text. A double-click is reported (doubleClicked) but does not expand or collapse.
// The focused node is the dataset's cursor, whichever side moves it.
class DataTree : public QTreeView
{
    Q_OBJECT
public:
    explicit DataTree(QWidget *parent = nullptr);

    void setDataSet(DataSet *dataSet, const QString &keyField, const QString &parentField,
                    const QString &displayField, const QString &rootValue = QStringLiteral("-1"));
    DataSet *dataSet() const;
    DataTreeModel *treeModel() const { return m_model; }

    // Shows the children of the first top-level node; their own children stay hidden.
    void expandFirstTopLevelOneLevel();
    void setSelectionStyle(const GridStyle &style);

    QModelIndex indexOfRow(int dataSetRow) const;
    int currentRow() const; // dataset row of the focused node, -1 for none

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onCurrentChanged();
    void onCursorMoved();
    void syncFromDataSet();

    DataTreeModel *m_model;
    bool m_syncing = false;
};

} // namespace vorn
