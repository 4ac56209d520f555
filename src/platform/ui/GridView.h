#pragma once

#include <QTreeView>

namespace vorn {

class DataGrid;

// The table view inside a DataGrid: a QTreeView with uniform rows over the grouping proxy.
// It draws group rows across the whole width, keeps the keyboard off columns that take no
// focus, and moves to the next cell on Enter when the grid asks for it.
class GridView : public QTreeView
{
    Q_OBJECT
public:
    explicit GridView(DataGrid *grid);

    // The next focusable cell to the right, or the first one of the next row.
    void moveToNextCell();

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    bool isFocusableColumn(int logicalColumn) const;
    // Logical column of the next (step +1) or previous (-1) focusable visible column after
    // `logicalColumn` in visual order; -1 when there is none.
    int nextFocusableColumn(int logicalColumn, int step) const;
    int firstFocusableColumn(int step) const;

    DataGrid *m_grid;
};

} // namespace vorn
