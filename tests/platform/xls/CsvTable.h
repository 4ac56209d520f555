#pragma once

#include <QList>
#include <QStringList>

namespace vorn {

// Rows of a CSV text as LibreOffice writes it: comma-separated, fields that hold a comma,
// quote or line break in double quotes, quotes doubled.
class CsvTable
{
public:
    static QList<QStringList> parse(QStringView text);
};

} // namespace vorn
