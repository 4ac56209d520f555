#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace vorn {

class DataGrid;
class GridColumn;

// In-cell editors of a DataGrid, chosen by the column's editor kind, and the drawing of check
// box cells. A committed editor hands its value and its text to the grid, which stores the
// value and tells the window.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridItemDelegate(DataGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Text a cell's value is edited as: numbers plain, dates as yyyy-MM-dd.
    static QString editText(const QVariant &value);
    // Stores what the editor holds (when changed) and closes it.
    void commitAndClose(QWidget *editor);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    GridColumn *columnOf(const QModelIndex &index) const;
    // The font a cell's text is drawn in: the view's, without OpenType shaping.
    const QFont &unshaped(const QFont &font) const;
    // Draws a plain one-line text cell; false leaves the cell to the style.
    bool paintText(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;

    DataGrid *m_grid;
    mutable QFont m_shapedFont;
    mutable QFont m_unshapedFont;
    mutable QFontMetrics m_unshapedMetrics{QFont()};
};

} // namespace vorn
