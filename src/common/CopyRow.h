#pragma once

#include <QString>

namespace vorn {

class DataGrid;
class DataSet;
class Query;

// Copy the saved columns of the source's current row into the destination's current row (a
// table query in insert or edit state). The grid's columns decide what is copied: those with
// the given tag that are visible. A value of only blanks is written as NULL. Neither routine
// posts; on an error they show "设置Cds保存信息失败!" (followed by the cause when it is
// known, the error's own text in the details) and return false, keeping what was copied so
// far. tableName is the caller's and not used.
bool CopyRowToTable(Query &dest, const DataGrid *view, const DataSet &source,
                    const QString &tableName, int columnTag);

// The same for hidden columns too; an empty value of a column whose group-footer summary
// format is "0" is written as 0 instead of NULL.
bool CopyRowToTableZero(Query &dest, const DataGrid *view, const DataSet &source,
                        const QString &tableName, int columnTag);

} // namespace vorn
