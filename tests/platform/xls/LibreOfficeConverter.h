#pragma once

#include <QMap>
#include <QString>

namespace vorn {

// Converts every sheet of a workbook to a UTF-8 CSV file with a headless LibreOffice that
// runs in a profile folder of its own, so that parallel test runs do not share one.
class LibreOfficeConverter
{
public:
    // The soffice program, or an empty string when LibreOffice is not installed.
    static QString executable();

    // Returns the CSV text of each sheet by sheet name; empty with *error set on failure.
    static QMap<QString, QString> sheetsAsCsv(const QString &workbook, const QString &workDir,
                                              QString *error);
};

} // namespace vorn
