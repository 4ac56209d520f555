#pragma once

#include <QColor>

class QAbstractItemView;
class QHeaderView;

namespace vorn {

// A display style a window gives its grids and trees: how headers are drawn and how the
// selected row looks. An invalid colour keeps the application palette's.
struct GridStyle
{
    bool boldHeaders = false;
    QColor selectionBackground;
    QColor selectionText;
};

void applyHeaderStyle(QHeaderView *header, const GridStyle &style);
// A styled selection keeps its colours while the view has no focus too, so the row the user
// works on stays marked when the focus is in a search box.
void applySelectionStyle(QAbstractItemView *view, const GridStyle &style);

} // namespace vorn
