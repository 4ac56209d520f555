/*
 * Reads an .xls file back by running a Python script under /usr/bin/python3 and parsing the JSON
 * array it prints. xlrdAvailable lets a test skip when the module cannot be imported within 30
 * seconds.
 */
#include "XlsReadBack.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace vorn::test::xlsreadback {

namespace {

// Each row is padded to sheet.ncols, so all rows have the same length. Date cells are converted
// using the workbook's own datemode.
const char *const kReadScript = R"PY(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_DATE:
            row.append({"t": "date", "v": list(xlrd.xldate_as_tuple(cell.value, book.datemode))})
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            row.append({"t": "number", "v": cell.value})
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            row.append({"t": "text", "v": cell.value})
        elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
            row.append({"t": "bool", "v": bool(cell.value)})
        else:
            row.append({"t": "empty"})
    rows.append(row)
print(json.dumps(rows))
)PY";

} // namespace

bool xlrdAvailable()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QJsonArray readBack(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(kReadScript), path});
    // On a timeout or a nonzero exit, a gtest failure carrying the script's stderr is added and an
    // empty array is returned.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON array also yields an empty array, but without a failure.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QString cellType(const QJsonArray &rows, int r, int c)
{
    // Zero-based row then column.
    return rows[r].toArray()[c].toObject()[QStringLiteral("t")].toString();
}

QJsonValue cellValue(const QJsonArray &rows, int r, int c)
{
    return rows[r].toArray()[c].toObject()[QStringLiteral("v")];
}

} // namespace vorn::test::xlsreadback
