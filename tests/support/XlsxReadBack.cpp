/*
 * Reads an .xlsx file back by running an openpyxl script under /usr/bin/python3. The sheet index
 * and row limit are passed to it as extra arguments. The single JSON object the script prints
 * becomes the answer, and the cell accessors all index into its "rows" through cell().
 */
#include "XlsxReadBack.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace vorn::test::xlsxreadback {

namespace {

// bool is tested before int because Python's bool is a subclass of int. Plain date values that are
// not datetimes fall through to text. Rows stop at the smaller of max_row and limit, so a 5000-row
// sheet read with limit 1000 yields 1000 rows. Widths omit columns whose width is unset or zero.
const char *const kReadScript = R"PY(
import sys, json, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[int(sys.argv[2])]
limit = int(sys.argv[3])
rows = []
for row in sheet.iter_rows(min_row=1, max_row=min(sheet.max_row, limit)):
    out = []
    for cell in row:
        v = cell.value
        f = cell.number_format
        if v is None:
            out.append({"t": "empty", "f": f})
        elif isinstance(v, bool):
            out.append({"t": "bool", "v": v, "f": f})
        elif isinstance(v, datetime.datetime):
            out.append({"t": "date", "v": [v.year, v.month, v.day, v.hour, v.minute, v.second], "f": f})
        elif isinstance(v, (int, float)):
            out.append({"t": "number", "v": v, "f": f})
        else:
            out.append({"t": "text", "v": str(v), "f": f})
    rows.append(out)
widths = {k: d.width for k, d in sheet.column_dimensions.items() if d.width}
print(json.dumps({"sheets": [{"name": s.title, "rows": s.max_row} for s in book.worksheets],
                  "rows": rows, "widths": widths}))
)PY";

// Only the "rows" of the requested sheet are indexed; "sheets" and "widths" are read directly from
// the object.
QJsonObject cell(const QJsonObject &book, int r, int c)
{
    return book[QStringLiteral("rows")].toArray()[r].toArray()[c].toObject();
}

} // namespace

bool openpyxlAvailable()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QJsonObject readBack(const QString &path, int sheet, int maxRows)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(kReadScript), path, QString::number(sheet),
             QString::number(maxRows)});
    // This allows five minutes, against one for xls, because large workbooks load slowly.
    // Otherwise it fails the test and returns an empty object.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString cellType(const QJsonObject &book, int r, int c)
{
    return cell(book, r, c)[QStringLiteral("t")].toString();
}

QJsonValue cellValue(const QJsonObject &book, int r, int c)
{
    return cell(book, r, c)[QStringLiteral("v")];
}

QString cellFormat(const QJsonObject &book, int r, int c)
{
    // Every cell carries "f", empty cells included.
    return cell(book, r, c)[QStringLiteral("f")].toString();
}

} // namespace vorn::test::xlsxreadback
