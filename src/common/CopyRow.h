#pragma once

#include "StoreFailure.h"

#include <QList>
#include <QString>

namespace vorn {

class DataSet;

// A column of the grid that shows the working row, as far as the copy-back reads it: the
// grid decides what is copied, the window reads its columns once (see CopyColumns.h).
struct CopyColumn
{
    QString fieldName;
    int tag = 0;
    bool visible = true;
    QString summaryFormat; // the group-footer summary's format; "0" writes 0 for empty
};

// Copy the saved columns of the source's current row into the destination's current row (a
// table query in insert or edit state, or a row a save collects): the columns with the given tag
// that are visible. A value of only blanks is written as NULL. Neither routine posts. On an error
// they keep what was copied so far and return the failure "设置Cds保存信息失败!" with the error's
// cause and text, which the window shows once the save has rolled back; no failure otherwise.
// tableName is the caller's and not used.
StoreFailure CopyRowToTable(DataSet &dest, const QList<CopyColumn> &columns, const DataSet &source,
                            const QString &tableName, int columnTag);

// The same for hidden columns too; an empty value of a column whose group-footer summary
// format is "0" is written as 0 instead of NULL.
StoreFailure CopyRowToTableZero(DataSet &dest, const QList<CopyColumn> &columns,
                                const DataSet &source, const QString &tableName, int columnTag);

} // namespace vorn
