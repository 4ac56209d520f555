/*
 * Turns a catalogue field into a grid column, copying every setting ProductFields::column() gives
 * for the view, so each grid shows the field as the catalogue says.
 */
#include "ProductGridColumns.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"

namespace vorn {

GridColumn *addProductColumn(DataGrid *grid, ProductView view, const QString &name,
                             const QString &field)
{
    const ProductColumn shown = ProductFields::column(view, field);
    GridColumn *col = grid->addColumn(name, shown.field, shown.caption);
    col->setWidth(shown.width);
    col->setDisplayFormat(shown.format);
    col->setVisible(!shown.hidden);
    col->setHiddenFromChooser(!shown.offered);
    return col;
}

} // namespace vorn
