#pragma once

#include "GridColumn.h"
#include "GridColumnModel.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QVector>
#include <memory>
#include <vector>

namespace vorn {

// Rows of a GridColumnModel sorted and grouped for display, without touching the dataset's
// own order. While nothing is sorted or grouped it maps row i to row i and forwards the
// source's signals as they are, so a 100,000-row dataset costs nothing extra. Sorting keeps a
// permutation; grouping builds a tree of group rows over the sorted rows, each carrying its
// summaries (sums and counts) for the group row text.
class GroupingProxyModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        IsGroupRole = Qt::UserRole + 100, // bool
        GroupTextRole,                    // "类型 : 棉布 (数量小计=1,234.5)"
        GroupLevelRole,                   // 0 for the outermost groups
        SourceRowRole,                    // dataset row of a data row, -1 for a group row
        GroupValueRole                    // the value the group row stands for
    };
    struct SortKey
    {
        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool operator==(const SortKey &) const = default;
    };
    // A summary shown in group rows. With an empty `shownFor` it shows in every group row;
    // otherwise only in rows of groups formed by one of the listed columns.
    struct GroupSummary
    {
        int column = -1;
        SummaryKind kind = SummaryKind::Sum;
        QString format;
        QVector<int> shownFor;
    };
    struct DisplayRow
    {
        bool group = false;
        int level = 0;
        int sourceRow = -1;
        QString groupText;
    };

    explicit GroupingProxyModel(QObject *parent = nullptr);
    ~GroupingProxyModel() override;

    void setSourceModel(GridColumnModel *source);
    GridColumnModel *sourceModel() const { return m_source; }

    void setSortKeys(const QVector<SortKey> &keys);
    QVector<SortKey> sortKeys() const { return m_sortKeys; }
    void setGroupColumns(const QVector<int> &columns);
    QVector<int> groupColumns() const { return m_groupColumns; }
    bool isGrouped() const { return !m_groupColumns.isEmpty(); }
    void setGroupSummaries(const QVector<GroupSummary> &summaries);

    bool isGroupRow(const QModelIndex &index) const;
    int sourceRow(const QModelIndex &index) const;
    QModelIndex indexOfSourceRow(int sourceRow, int column = 0) const;
    QModelIndex mapToSource(const QModelIndex &index) const;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const;
    // Value of the n-th group summary (in the order given) for a group row.
    double groupSummaryValue(const QModelIndex &groupIndex, int summary) const;
    // Every row as shown with all groups expanded: group rows followed by their contents.
    QVector<DisplayRow> allRows() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node;
    void rebuild();
    void resetWith(const std::function<void()> &change);
    void computeSums(Node *node);
    QString groupText(const Node *node) const;
    Node *containerOf(const QModelIndex &index) const;
    Node *groupNodeOf(const QModelIndex &index) const;
    int childCount(const Node *container) const;
    void appendRows(const Node *node, QVector<DisplayRow> &out) const;

    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onAboutToChange();
    void onChanged();

    QPointer<GridColumnModel> m_source;
    QVector<SortKey> m_sortKeys;
    QVector<int> m_groupColumns;
    QVector<GroupSummary> m_summaries;
    std::unique_ptr<Node> m_root;
    bool m_identity = true;
    bool m_inSourceChange = false;
    QVector<int> m_position;  // source row -> row within its container
    QVector<Node *> m_leafOf; // source row -> container, while grouped
};

} // namespace vorn
