#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace vorn::test::xlsxreadback {

// Reads an .xlsx file back with openpyxl, a reader we did not write. The answer holds
// "sheets" (each sheet's name and row count: [{"name": ..., "rows": n}]), "rows" (the first
// `maxRows` rows of sheet `sheet`, every cell as its type "number", "text", "date", "bool" or
// "empty", its value (dates as [y, m, d, h, min, s]) and its number format "f") and "widths"
// (the width of each column of that sheet that has one, by letter).
bool openpyxlAvailable();
QJsonObject readBack(const QString &path, int sheet = 0, int maxRows = 1000);
QString cellType(const QJsonObject &book, int r, int c);
QJsonValue cellValue(const QJsonObject &book, int r, int c);
QString cellFormat(const QJsonObject &book, int r, int c);

} // namespace vorn::test::xlsxreadback
