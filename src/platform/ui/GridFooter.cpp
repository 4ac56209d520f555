/*
 * Paints the grid's footer strip: each header section, walked in visual order, is matched to the
 * grid column of the same logical index, and a sunken box with that column's footer text, right
 * aligned, is drawn under it. Positions come from the view's header on each paint, so the footer
 * follows moved, resized, hidden and horizontally scrolled columns when repainted.
 */
#include "GridFooter.h"

#include "DataGrid.h"
#include "GridColumn.h"
#include "GridView.h"

#include <QHeaderView>
#include <QPainter>
#include <qdrawutil.h>

namespace vorn {

GridFooter::GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const
{
    // One text line plus 8 pixels of padding; the fixed vertical policy keeps this height.
    return QSize(100, fontMetrics().height() + 8);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    GridView *view = m_grid->view();
    QHeaderView *header = view->header();
    // Section positions are in viewport coordinates; the viewport sits inside the view's
    // frame, which sits at some offset in the grid.
    const int offset = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    // Clipped to the viewport's span, so a section scrolled partly out of view is not drawn past
    // its edges; with offset 2 and a 300-pixel viewport, x from 2 to 301 is drawn.
    painter.setClipRect(QRect(offset, 0, view->viewport()->width(), height()));
    const QList<GridColumn *> &columns = m_grid->columns();
    for (int visual = 0; visual < header->count(); ++visual) {
        // The visual position maps back to the logical index, which is the column's place in the
        // grid's list.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(logical), 1,
                         header->sectionSize(logical), height() - 2);
        GridColumn *col = columns.value(logical);
        // Columns without a footer summary leave their part blank.
        if (!col || col->footerKind() == SummaryKind::None)
            continue;
        const QRect box = cell.adjusted(1, 1, -1, -1);
        qDrawShadePanel(&painter, box, palette(), true, 1);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(box.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                         m_grid->footerText(col));
    }
}

} // namespace vorn
