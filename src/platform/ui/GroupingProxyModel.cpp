/*
 * Shows a GridColumnModel as a tree, sorted by its sort keys and optionally nested in group rows.
 * rebuild() stable-sorts the source row numbers, group columns first, and builds a Node tree whose
 * innermost groups hold source row numbers. Every index's internal pointer is the Node that
 * contains it, and an index whose container sits above the innermost group level is a group row.
 * With no usable key the model maps rows one to one and passes source inserts and removals
 * straight through. Otherwise structural source changes reset and rebuild it, and group sums are
 * kept bottom-up.
 */
#include "GroupingProxyModel.h"

#include "DisplayFormat.h"
#include "GridColumnModel.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <numeric>

namespace vorn {

struct GroupingProxyModel::Node
{
    Node *parent = nullptr;
    int row = 0;   // position among the parent's children
    int level = 0; // 0 = root, 1 = outermost groups
    // -1 on the root, which stands for no group.
    int groupColumn = -1;
    QVariant key;
    int firstRow = -1; // a source row of the group, for the value's display text
    std::vector<std::unique_ptr<Node>> children;
    QVector<int> rows; // source rows, in the innermost containers only
    // One value per entry of m_summaries, in the same order.
    QVector<double> sums;
};

namespace {

// Bool counts as numeric, so true and false sort and sum as 1 and 0.
bool isNumeric(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Order of values in sorting and grouping: NULL first, then by value. Texts compare by code
// point, which is fast enough for 100,000 rows and stable across machines.
int compareValues(const QVariant &a, const QVariant &b)
{
    // An invalid QVariant and a null one both count as NULL here.
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Mixed numeric types compare as doubles. For example, int 3 against double 2.5 gives 1.
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int ta = a.metaType().id(), tb = b.metaType().id();
    if (ta == QMetaType::QDate && tb == QMetaType::QDate) {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A date paired with a date-time is compared after converting both to QDateTime.
    if ((ta == QMetaType::QDateTime || ta == QMetaType::QDate) &&
        (tb == QMetaType::QDateTime || tb == QMetaType::QDate)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Any other pair, including a number against text, compares by its string forms.
    return a.toString().compare(b.toString());
}

// Non-numeric values count when their trimmed text parses as a double, so " 12.5 " gives 12.5.
// Null or unparseable input sets ok to false and returns 0.
double numberOf(const QVariant &v, bool *ok)
{
    if (!v.isValid() || v.isNull()) {
        *ok = false;
        return 0;
    }
    if (isNumeric(v)) {
        *ok = true;
        return v.toDouble();
    }
    return v.toString().trimmed().toDouble(ok);
}

} // namespace

GroupingProxyModel::GroupingProxyModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
}

GroupingProxyModel::~GroupingProxyModel() = default;

void GroupingProxyModel::setSourceModel(GridColumnModel *source)
{
    // The whole swap runs inside one reset, so views never see the old tree paired with the new
    // source.
    resetWith([&] {
        if (m_source)
            disconnect(m_source, nullptr, this, nullptr);
        m_source = source;
        if (!m_source)
            return;
        connect(m_source, &QAbstractItemModel::dataChanged, this,
                &GroupingProxyModel::onDataChanged);
        connect(m_source, &QAbstractItemModel::headerDataChanged, this,
                &QAbstractItemModel::headerDataChanged);
        // While rows are only mapped one to one, inserts and removals pass straight through;
        // otherwise the order and the groups are built anew.
        connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) {
                    // In one-to-one mode proxy rows equal source rows, so the range is forwarded
                    // as is. Otherwise a reset begins, and the matching rowsInserted handler tells
                    // the two cases apart by m_inSourceChange.
                    if (m_identity)
                        beginInsertRows({}, first, last);
                    else
                        onAboutToChange();
                });
        connect(m_source, &QAbstractItemModel::rowsInserted, this, [this] {
            if (m_inSourceChange)
                onChanged();
            else
                endInsertRows();
        });
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    if (m_identity)
                        beginRemoveRows({}, first, last);
                    else
                        onAboutToChange();
                });
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this] {
            if (m_inSourceChange)
                onChanged();
            else
                endRemoveRows();
        });
        // Resets, layout changes and column changes always rebuild under a reset, since rebuild()
        // drops group and sort columns that no longer exist.
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this,
                &GroupingProxyModel::onAboutToChange);
        connect(m_source, &QAbstractItemModel::modelReset, this, &GroupingProxyModel::onChanged);
        connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &GroupingProxyModel::onAboutToChange);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &GroupingProxyModel::onChanged);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeInserted, this,
                &GroupingProxyModel::onAboutToChange);
        connect(m_source, &QAbstractItemModel::columnsInserted, this,
                &GroupingProxyModel::onChanged);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeRemoved, this,
                &GroupingProxyModel::onAboutToChange);
        connect(m_source, &QAbstractItemModel::columnsRemoved, this,
                &GroupingProxyModel::onChanged);
    });
}

void GroupingProxyModel::onAboutToChange()
{
    // m_inSourceChange pairs each begin with one end. A second about-to signal before the end is
    // ignored, and onChanged without a pending begin does nothing.
    if (m_inSourceChange)
        return;
    m_inSourceChange = true;
    beginResetModel();
}

void GroupingProxyModel::onChanged()
{
    if (!m_inSourceChange)
        return;
    rebuild();
    m_inSourceChange = false;
    endResetModel();
}

// The tree is rebuilt before endResetModel, so views that query after the reset see the new
// structure.
void GroupingProxyModel::resetWith(const std::function<void()> &change)
{
    beginResetModel();
    change();
    rebuild();
    endResetModel();
}

void GroupingProxyModel::setSortKeys(const QVector<SortKey> &keys)
{
    if (keys == m_sortKeys)
        return;
    resetWith([&] { m_sortKeys = keys; });
}

void GroupingProxyModel::setGroupColumns(const QVector<int> &columns)
{
    if (columns == m_groupColumns)
        return;
    resetWith([&] { m_groupColumns = columns; });
}

void GroupingProxyModel::setGroupSummaries(const QVector<GroupSummary> &summaries)
{
    m_summaries = summaries;
    // The summaries are stored even when ungrouped, and rebuild() uses them later. Ungrouped there
    // are no group rows to recompute.
    if (!isGrouped())
        return;
    computeSums(m_root.get());
    // Only group rows change; a layout signal with an unchanged layout repaints them all.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

void GroupingProxyModel::rebuild()
{
    m_root = std::make_unique<Node>();
    m_position.clear();
    m_leafOf.clear();
    const int n = m_source ? m_source->rowCount() : 0;
    const int columns = m_source ? m_source->columnCount() : 0;
    // Group columns are cut down to existing columns without duplicates, and this list replaces
    // m_groupColumns, so level checks elsewhere see only valid levels.
    QVector<int> groups;
    for (int c : std::as_const(m_groupColumns))
        if (c >= 0 && c < columns && !groups.contains(c))
            groups.append(c);
    m_groupColumns = groups;
    QVector<SortKey> keys;
    // Each group column becomes a leading sort key, taking the direction of a sort key on the same
    // column if there is one, and ascending otherwise. For example, groups {2} with sort keys
    // {(5,desc),(2,desc)} give keys (2,desc),(5,desc).
    for (int c : std::as_const(groups)) {
        SortKey k{c, Qt::AscendingOrder};
        for (const SortKey &s : std::as_const(m_sortKeys))
            if (s.column == c)
                k.order = s.order;
        keys.append(k);
    }
    for (const SortKey &s : std::as_const(m_sortKeys))
        if (s.column >= 0 && s.column < columns && !groups.contains(s.column))
            keys.append(s);

    // With no usable key, m_position and m_leafOf stay empty, because rows map directly.
    m_identity = keys.isEmpty();
    if (m_identity)
        return;

    // Values are read once per key column, then the row numbers are sorted.
    std::vector<std::vector<QVariant>> values(keys.size());
    for (int k = 0; k < keys.size(); ++k) {
        values[k].resize(n);
        for (int r = 0; r < n; ++r)
            values[k][r] = m_source->rawValue(r, keys[k].column);
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps source order among rows that are equal on every key.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            const int c = compareValues(values[k][a], values[k][b]);
            if (c != 0)
                return keys[k].order == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        return false;
    });

    m_position.resize(n);
    // Sorted without groups, every row sits in the root, and m_position[r] is source row r's proxy
    // row.
    if (groups.isEmpty()) {
        m_root->rows = order;
        for (int i = 0; i < n; ++i)
            m_position[order[i]] = i;
        return;
    }

    m_leafOf.resize(n);
    const int depth = int(groups.size());
    QVector<Node *> path(depth + 1, nullptr);
    path[0] = m_root.get();
    // Group columns sort first, so each group's rows are consecutive, and path holds the open
    // group at each level. Levels whose key still matches are reused, and new nodes are made from
    // the first mismatch down. For example, rows sorted as (N,A),(N,A),(N,B),(S,A) reuse both
    // levels on the second row, add city B under N on the third, and add region S with city A on
    // the fourth.
    for (int r : std::as_const(order)) {
        int level = 1;
        while (level <= depth && path[level] &&
               compareValues(path[level]->key, values[level - 1][r]) == 0)
            ++level;
        for (; level <= depth; ++level) {
            Node *parent = path[level - 1];
            auto node = std::make_unique<Node>();
            node->parent = parent;
            node->row = int(parent->children.size());
            node->level = level;
            node->groupColumn = groups[level - 1];
            node->key = values[level - 1][r];
            node->firstRow = r;
            path[level] = node.get();
            parent->children.push_back(std::move(node));
            for (int deeper = level + 1; deeper <= depth; ++deeper)
                path[deeper] = nullptr;
        }
        Node *leaf = path[depth];
        // A row's position is its index within its innermost group, and m_leafOf records that
        // group.
        m_position[r] = int(leaf->rows.size());
        m_leafOf[r] = leaf;
        leaf->rows.append(r);
    }
    computeSums(m_root.get());
}

// A group's sum for each summary is the total of its children's. Innermost groups compute from
// their rows: Count takes the row count, and Sum adds the values numberOf can read, skipping null
// and unparseable ones. Any other kind stays 0.
void GroupingProxyModel::computeSums(Node *node)
{
    node->sums.fill(0.0, m_summaries.size());
    if (!node->children.empty()) {
        for (const auto &child : node->children) {
            computeSums(child.get());
            for (int i = 0; i < m_summaries.size(); ++i)
                node->sums[i] += child->sums[i];
        }
        return;
    }
    for (int i = 0; i < m_summaries.size(); ++i) {
        const GroupSummary &s = m_summaries[i];
        if (s.kind == SummaryKind::Count) {
            node->sums[i] = node->rows.size();
        } else if (s.kind == SummaryKind::Sum) {
            double total = 0;
            for (int r : std::as_const(node->rows)) {
                bool ok = false;
                const double d = numberOf(m_source->rawValue(r, s.column), &ok);
                if (ok)
                    total += d;
            }
            node->sums[i] = total;
        }
    }
}

QString GroupingProxyModel::groupText(const Node *node) const
{
    const QString caption = m_source->headerData(node->groupColumn, Qt::Horizontal).toString();
    // The value shown is the display text of the group's first source row. Every row in a group
    // has the same key, so any row would give the same text.
    QString text =
        caption + QStringLiteral(" : ") + m_source->displayText(node->firstRow, node->groupColumn);
    QStringList items;
    for (int i = 0; i < m_summaries.size(); ++i) {
        const GroupSummary &s = m_summaries[i];
        if (s.kind == SummaryKind::None)
            continue;
        // An empty shownFor means the summary shows in every group row. Otherwise it shows only in
        // groups formed by one of the listed columns.
        if (!s.shownFor.isEmpty() && !s.shownFor.contains(node->groupColumn))
            continue;
        items << formatFloat(s.format, node->sums.value(i));
    }
    if (!items.isEmpty())
        text += QStringLiteral(" (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

void GroupingProxyModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_inSourceChange)
        return;
    const int first = topLeft.row(), last = bottomRight.row();
    const int lastColumn = columnCount() - 1;
    // In one-to-one mode the changed rows are forwarded across all columns.
    if (m_identity) {
        emit dataChanged(index(first, 0), index(last, lastColumn));
        return;
    }
    if (isGrouped()) {
        // A changed group value moves the row to another group: build the groups anew.
        for (int r = first; r <= last && r < m_leafOf.size(); ++r) {
            // Each changed row is checked from its innermost group up to the top. If any group's
            // key differs from the row's current value, the row belongs elsewhere, so everything
            // is rebuilt.
            for (const Node *node = m_leafOf[r]; node && node->level > 0; node = node->parent) {
                if (compareValues(node->key, m_source->rawValue(r, node->groupColumn)) != 0) {
                    resetWith([] {});
                    return;
                }
            }
        }
    }
    // More than 65 rows take one layout signal with all sums recomputed. For example, rows 0 to 64
    // (65 rows) still take the per-row path below.
    if (last - first > 64) {
        emit layoutAboutToBeChanged();
        if (isGrouped())
            computeSums(m_root.get());
        emit layoutChanged();
        return;
    }
    QVector<Node *> touched;
    // Sorted rows can be scattered in the proxy, so each one gets its own dataChanged. The
    // innermost groups touched are collected once each.
    for (int r = first; r <= last && r < m_position.size(); ++r) {
        const QModelIndex i = indexOfSourceRow(r, 0);
        emit dataChanged(i, index(i.row(), lastColumn, i.parent()));
        if (isGrouped() && !touched.contains(m_leafOf[r]))
            touched.append(m_leafOf[r]);
    }
    for (Node *leaf : std::as_const(touched)) {
        if (m_summaries.isEmpty())
            break;
        // Only the touched leaf is recounted from its rows. Each ancestor re-adds its children's
        // sums, which already hold the new values, and its group row is signalled.
        for (Node *node = leaf; node && node->level > 0; node = node->parent) {
            if (node == leaf) {
                computeSums(node);
            } else {
                node->sums.fill(0.0, m_summaries.size());
                for (const auto &child : node->children)
                    for (int i = 0; i < m_summaries.size(); ++i)
                        node->sums[i] += child->sums[i];
            }
            // A group's own index is its row among its parent's children, with the parent as
            // container.
            const QModelIndex gi = createIndex(node->row, 0, node->parent);
            emit dataChanged(gi, createIndex(node->row, lastColumn, node->parent));
        }
    }
}

GroupingProxyModel::Node *GroupingProxyModel::containerOf(const QModelIndex &idx) const
{
    return static_cast<Node *>(idx.internalPointer());
}

GroupingProxyModel::Node *GroupingProxyModel::groupNodeOf(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return nullptr;
    Node *container = containerOf(idx);
    // A container at or below the innermost group level holds source rows, so an index in it is a
    // data row, not a group.
    if (container->level >= m_groupColumns.size())
        return nullptr;
    if (idx.row() < 0 || idx.row() >= int(container->children.size()))
        return nullptr;
    return container->children[idx.row()].get();
}

int GroupingProxyModel::childCount(const Node *container) const
{
    // Containers above the innermost level count group children. Innermost ones count source rows,
    // and in one-to-one mode the root counts all of the source's rows.
    if (container->level < m_groupColumns.size())
        return int(container->children.size());
    if (m_identity)
        return m_source ? m_source->rowCount() : 0;
    return int(container->rows.size());
}

bool GroupingProxyModel::isGroupRow(const QModelIndex &idx) const
{
    return idx.isValid() && containerOf(idx)->level < m_groupColumns.size();
}

int GroupingProxyModel::sourceRow(const QModelIndex &idx) const
{
    if (!idx.isValid() || isGroupRow(idx))
        return -1;
    if (m_identity)
        return idx.row();
    const Node *container = containerOf(idx);
    return idx.row() < container->rows.size() ? container->rows[idx.row()] : -1;
}

QModelIndex GroupingProxyModel::indexOfSourceRow(int row, int column) const
{
    if (!m_source || row < 0 || row >= m_source->rowCount() || column < 0 ||
        column >= columnCount())
        return {};
    if (m_identity)
        return createIndex(row, column, m_root.get());
    if (row >= m_position.size())
        return {};
    // A grouped row lives in its innermost group; a sorted-only row lives in the root at its
    // sorted position.
    Node *container = isGrouped() ? m_leafOf[row] : m_root.get();
    return createIndex(m_position[row], column, container);
}

QModelIndex GroupingProxyModel::mapToSource(const QModelIndex &idx) const
{
    const int r = sourceRow(idx);
    return r < 0 || !m_source ? QModelIndex() : m_source->index(r, idx.column());
}

QModelIndex GroupingProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    return sourceIndex.isValid() ? indexOfSourceRow(sourceIndex.row(), sourceIndex.column())
                                 : QModelIndex();
}

double GroupingProxyModel::groupSummaryValue(const QModelIndex &groupIndex, int summary) const
{
    const Node *node = groupNodeOf(groupIndex);
    return node ? node->sums.value(summary) : 0.0;
}

void GroupingProxyModel::appendRows(const Node *node, QVector<DisplayRow> &out) const
{
    // Flattens the tree in display order. Each group row comes with its level counted from 0 and
    // its text, followed by its contents. Data rows carry their container's level, which is 0 when
    // ungrouped.
    if (!node->children.empty()) {
        for (const auto &child : node->children) {
            out.append({true, child->level - 1, -1, groupText(child.get())});
            appendRows(child.get(), out);
        }
        return;
    }
    for (int r : node->rows)
        out.append({false, node->level, r, QString()});
}

QVector<GroupingProxyModel::DisplayRow> GroupingProxyModel::allRows() const
{
    QVector<DisplayRow> out;
    if (!m_source)
        return out;
    if (m_identity) {
        const int n = m_source->rowCount();
        out.reserve(n);
        for (int r = 0; r < n; ++r)
            out.append({false, 0, r, QString()});
        return out;
    }
    out.reserve(m_source->rowCount());
    appendRows(m_root.get(), out);
    return out;
}

QModelIndex GroupingProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    const Node *container = m_root.get();
    // Children exist only under column 0 of a group row; a data row as parent yields no index.
    if (parent.isValid()) {
        if (parent.column() != 0)
            return {};
        container = groupNodeOf(parent);
        if (!container)
            return {};
    }
    if (row >= childCount(container))
        return {};
    return createIndex(row, column, const_cast<Node *>(container));
}

QModelIndex GroupingProxyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *container = containerOf(child);
    // Indexes held by the root are top level. Any other index's parent is its container's own
    // group row, in column 0.
    if (container == m_root.get() || !container->parent)
        return {};
    return createIndex(container->row, 0, container->parent);
}

int GroupingProxyModel::rowCount(const QModelIndex &parent) const
{
    if (!m_source)
        return 0;
    if (!parent.isValid())
        return childCount(m_root.get());
    if (parent.column() != 0)
        return 0;
    const Node *node = groupNodeOf(parent);
    return node ? childCount(node) : 0;
}

int GroupingProxyModel::columnCount(const QModelIndex &) const
{
    return m_source ? m_source->columnCount() : 0;
}

bool GroupingProxyModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupingProxyModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || !m_source)
        return {};
    // Group rows answer the proxy's roles themselves, and only column 0 shows their text.
    if (const Node *node = groupNodeOf(idx)) {
        switch (role) {
        case IsGroupRole:
            return true;
        case GroupLevelRole:
            return node->level - 1;
        case SourceRowRole:
            return -1;
        case GroupTextRole:
            return groupText(node);
        case GroupValueRole:
            return node->key;
        case Qt::DisplayRole:
            return idx.column() == 0 ? groupText(node) : QString();
        default:
            return {};
        }
    }
    // Data rows report their source row and level -1; every other role is read from the source at
    // the mapped row.
    const int r = sourceRow(idx);
    switch (role) {
    case IsGroupRole:
        return false;
    case GroupLevelRole:
        return -1;
    case SourceRowRole:
        return r;
    case GroupTextRole:
    case GroupValueRole:
        return {};
    default:
        return m_source->data(m_source->index(r, idx.column()), role);
    }
}

bool GroupingProxyModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    // Group rows map to no source index, so edits on them return false.
    const QModelIndex s = mapToSource(idx);
    return s.isValid() && m_source->setData(s, value, role);
}

QVariant GroupingProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source ? m_source->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags GroupingProxyModel::flags(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return Qt::NoItemFlags;
    // Group rows can be selected and focused but never edited.
    if (isGroupRow(idx))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The tree view asks every row's flags each time it lays the rows out (after every
    // filter keystroke); a data row's flags are its column's, without mapping the index.
    return m_source && sourceRow(idx) >= 0 ? m_source->columnFlags(idx.column()) : Qt::NoItemFlags;
}

} // namespace vorn
