#pragma once

class QAbstractItemView;
class QHeaderView;

namespace vorn {

// The shared display styles the windows bind their grids and trees to.
//   Default:  bold column headers.
//   SHuangSe: selected row on deep yellow RGB(254, 213, 71), text in the button-text colour.
//   Red:      selected row or node on pure red.
enum class GridStyle { None, Default, SHuangSe, Red };

void applyHeaderStyle(QHeaderView *header, GridStyle style);
// The selection colours hold when the view has no focus too, as the original drew them.
void applySelectionStyle(QAbstractItemView *view, GridStyle style);

} // namespace vorn
