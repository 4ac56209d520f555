#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vorn {

// Reads a workbook with Debian's python3-xlrd and hands back what it saw as JSON:
//   datemode, log (xlrd's warnings), maxRecord (longest BIFF record body),
//   extsst {ok, detail} (EXTSST entries checked against where SST strings really start),
//   sheets [{name, nrows, ncols, sums (per column, of numeric cells), widths (per column),
//            rows {"<r>": [{t, v, d, f, b}]}}]
// where t is xlrd's cell type, v its value, d the date tuple of a date cell, f the cell's
// number format and b whether its font is bold.
class XlrdReader
{
public:
    static bool available();
    // rows: indexes to report (negative ones count from the end); empty for every row.
    static QJsonObject read(const QString &path, const QList<int> &rows, QString *error);
};

} // namespace vorn
