#pragma once

#include "CopyRow.h"

namespace vorn {

class DataGrid;

// The grid's columns as the copy-back reads them (field, tag, visibility, summary format).
QList<CopyColumn> copyColumnsOf(const DataGrid &grid);

} // namespace vorn
