#pragma once

#include <QString>

namespace vorn {

class DataGrid;

// Asks for a file name (proposing defaultFileName) and writes the grid to it as an Excel
// .xls workbook: every row, the rows of every group included, in the grid's current order,
// the visible columns under their captions in their current order. Numbers and dates stay
// numbers and dates. Tells the user how it went; a cancelled choice says nothing.
void ExportGridToXls(const QString &defaultFileName, DataGrid *grid);

// name with its extension (the part from the last dot of the file name) replaced by ext.
QString ChangeFileExt(const QString &name, const QString &ext);

} // namespace vorn
