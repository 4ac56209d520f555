#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace vorn::test::xlsreadback {

// Reads the first sheet of an .xls file back with xlrd, a reader we did not write: every cell
// as its type ("number", "text", "date", "bool", "empty") and value (dates as
// [y, m, d, h, min, s]).
bool xlrdAvailable();
QJsonArray readBack(const QString &path);
QString cellType(const QJsonArray &rows, int r, int c);
QJsonValue cellValue(const QJsonArray &rows, int r, int c);

} // namespace vorn::test::xlsreadback
