#pragma once

namespace vorn {

// The toolbar pictures the windows use, by the action they stand for: indexes of the picture
// list (IconList), which shows each as the icon theme's picture of that action.
namespace Picture {
constexpr int Add = 3;
constexpr int Refresh = 9;
constexpr int Print = 12;
constexpr int Save = 14;
constexpr int Delete = 17;
constexpr int Export = 53;
constexpr int Edit = 54;
constexpr int Close = 55;
constexpr int Copy = 57;
constexpr int Filter = 59;
constexpr int Download = 104;
constexpr int Upload = 109;
constexpr int StockIn = 110;
constexpr int StockOut = 111;
} // namespace Picture

} // namespace vorn
