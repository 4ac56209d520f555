#pragma once

#include <QString>

namespace vorn {

class DataGrid;

// Asks for a file name (proposing defaultFileName) and writes the grid to it as an Excel
// workbook, .xls unless the name chosen ends in .xlsx: every row, the rows of every group included,
// in the grid's current order, the visible columns under their captions in their current order.
// Numbers and dates stay numbers and dates. Tells the user how it went; a cancelled choice says
// nothing.
void ExportGridToXls(const QString &defaultFileName, DataGrid *grid);

// The file choice of every export: "xls(*.xls)|*.xls|xlsx(*.xlsx)|*.xlsx|全部(*.*)|*.*".
const QString &exportFilter();
// Whether a chosen export file is an Excel 2007+ workbook (its name ends in .xlsx).
bool isXlsxPath(const QString &path);

// name with its extension (the part from the last dot of the file name) replaced by ext.
QString ChangeFileExt(const QString &name, const QString &ext);

} // namespace vorn
