/*
 * Draws group rows as one band from the grouping proxy's roles and passes every key to the grid
 * before handling it. It also keeps cursor moves on columns that are focusable and not hidden.
 * Column walks follow the header's visual order and map back to logical columns, so moved or
 * hidden sections are skipped as the user sees them. moveToNextCell and the Tab handling in
 * moveCursor share that walk, and both fall back to the base class's MoveDown or MoveUp to change
 * rows.
 */
#include "GridView.h"

#include "DataGrid.h"
#include "GridColumn.h"
#include "GroupingProxyModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace vorn {

GridView::GridView(DataGrid *grid) : QTreeView(grid), m_grid(grid)
{
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(true);
    setAllColumnsShowFocus(true);
    // Whole rows are selected, so moveCursor's own handling of Left, Right, Tab and Backtab runs
    // only if the behaviour is switched to SelectItems.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(false);
}

void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index) const
{
    if (!index.data(GroupingProxyModel::IsGroupRole).toBool()) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A group row is one band across all columns: the expand sign, then the group's text.
    painter->save();
    const int level = index.data(GroupingProxyModel::GroupLevelRole).toInt();
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    const QModelIndex current = currentIndex();
    // The group row counts as current when the current index has the same row and parent, whatever
    // its column.
    const bool focused =
        current.isValid() && current.row() == index.row() && current.parent() == index.parent();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    if (focused) {
        painter->fillRect(row, palette().brush(group, QPalette::Highlight));
        painter->setPen(palette().color(group, QPalette::HighlightedText));
    } else {
        painter->fillRect(row, palette().brush(group, QPalette::AlternateBase));
        painter->setPen(palette().color(group, QPalette::Text));
    }
    // The branch area is one indentation step per level plus one. For example, level 1 with 20 px
    // indentation gives 40 px. It starts at minus the horizontal scroll offset, so it scrolls with
    // the columns.
    const int indent = indentation() * (level + 1);
    const int left = -horizontalOffset();
    drawBranches(painter, QRect(left, row.y(), indent, row.height()), index);
    // Text starts 4 px after the branch area. Adding the offset back to the width keeps its right
    // edge at the viewport's right edge while scrolled.
    const QRect text(left + indent + 4, row.y(), row.width() - indent - 4 + horizontalOffset(),
                     row.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(GroupingProxyModel::GroupTextRole).toString());
    painter->setPen(palette().color(group, QPalette::Mid));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    painter->restore();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // The window sees every key first (it acts on Delete, for instance).
    m_grid->notifyKeyPressed(event);
    // Enter is taken over only when the grid asks for it and no editor is open. Otherwise the base
    // class handles the key as usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_grid->enterMovesToNextCell() && state() != EditingState) {
        moveToNextCell();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool GridView::isFocusableColumn(int logicalColumn) const
{
    const GridColumn *col = m_grid->columns().value(logicalColumn);
    return col && col->isFocusable() && !header()->isSectionHidden(logicalColumn);
}

int GridView::nextFocusableColumn(int logicalColumn, int step) const
{
    const int count = header()->count();
    // The walk starts one step from the column's visual position. For example, with visual order
    // of logical columns 2, 0, 1, step +1 from logical 2 checks logical 0 first.
    for (int v = header()->visualIndex(logicalColumn) + step; v >= 0 && v < count; v += step) {
        const int logical = header()->logicalIndex(v);
        if (isFocusableColumn(logical))
            return logical;
    }
    return -1;
}

int GridView::firstFocusableColumn(int step) const
{
    const int count = header()->count();
    for (int i = 0; i < count; ++i) {
        // With step -1 the scan begins at the last visual column, so it finds the rightmost
        // focusable one.
        const int logical = header()->logicalIndex(step > 0 ? i : count - 1 - i);
        if (isFocusableColumn(logical))
            return logical;
    }
    return -1;
}

void GridView::moveToNextCell()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    QModelIndex target;
    const int next = nextFocusableColumn(current.column(), +1);
    // On a group row, or when no focusable column lies to the right, the cursor goes one row down
    // and lands on the first focusable column.
    if (next >= 0 && !m_grid->isGroupRow(current)) {
        target = current.sibling(current.row(), next);
    } else {
        const QModelIndex below = QTreeView::moveCursor(MoveDown, Qt::NoModifier);
        // The base class returning the same index means there is no row below, so nothing moves.
        if (below.isValid() && below != current) {
            const int first = firstFocusableColumn(+1);
            target = below.sibling(below.row(), first >= 0 ? first : below.column());
        }
    }
    if (target.isValid()) {
        setCurrentIndex(target);
        scrollTo(target);
    }
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const bool cellMode = selectionBehavior() == SelectItems;
    if (current.isValid() && cellMode && !m_grid->isGroupRow(current)) {
        switch (action) {
        case MoveRight:
        case MoveLeft: {
            const int step = action == MoveRight ? +1 : -1;
            const int next = nextFocusableColumn(current.column(), step);
            // At either edge Left and Right stay on the current cell instead of wrapping.
            return next >= 0 ? current.sibling(current.row(), next) : current;
        }
        case MoveNext:
        case MovePrevious: {
            const int step = action == MoveNext ? +1 : -1;
            const int next = nextFocusableColumn(current.column(), step);
            if (next >= 0)
                return current.sibling(current.row(), next);
            // Past the last focusable column Tab wraps to the next row's first one, and Backtab
            // wraps to the previous row's last one.
            const QModelIndex row =
                QTreeView::moveCursor(step > 0 ? MoveDown : MoveUp, Qt::NoModifier);
            if (!row.isValid() || row == current)
                return current;
            const int first = firstFocusableColumn(step);
            return row.sibling(row.row(), first >= 0 ? first : row.column());
        }
        default:
            break;
        }
    }
    QModelIndex moved = QTreeView::moveCursor(action, modifiers);
    // Any other move that lands on a column without focus shifts right to a focusable one, or left
    // if none is to the right. Group rows are left as they are.
    if (moved.isValid() && !isFocusableColumn(moved.column()) && !m_grid->isGroupRow(moved)) {
        int c = nextFocusableColumn(moved.column(), +1);
        if (c < 0)
            c = nextFocusableColumn(moved.column(), -1);
        if (c >= 0)
            moved = moved.sibling(moved.row(), c);
    }
    return moved;
}

} // namespace vorn
