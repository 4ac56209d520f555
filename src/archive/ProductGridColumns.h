#pragma once

#include "ProductFields.h"

#include <QString>

namespace vorn {

class DataGrid;
class GridColumn;

// A column of `grid` named `name` that shows a product's field as the catalogue shows it in
// `view`: its caption, default width, number picture, visibility and place in the column
// chooser.
GridColumn *addProductColumn(DataGrid *grid, ProductView view, const QString &name,
                             const QString &field);

} // namespace vorn
