/*
 * Reads a grid's columns, hidden ones included, into the plain CopyColumn list that the copy-back
 * reads, one entry each in the grid's order.
 */
#include "CopyColumns.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/GridColumn.h"

namespace vorn {

QList<CopyColumn> copyColumnsOf(const DataGrid &grid)
{
    QList<CopyColumn> columns;
    columns.reserve(grid.columns().size());
    for (const GridColumn *column : grid.columns())
        columns.append(
            {column->fieldName(), column->tag(), column->isVisible(), column->summaryFormat()});
    return columns;
}

} // namespace vorn
