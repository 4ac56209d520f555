#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

class ReportSource;
struct ReportTemplate;

// The columns a report's data band shows, left to right: the fields its text items refer to,
// each under the caption that the page header shows above it (the field name where the
// header has no plain text there).
struct ReportColumns
{
    QStringList fields;
    QStringList captions;
};
ReportColumns reportColumns(const ReportTemplate &tmpl);

// Writes the rows of a report to an Excel .xls file through the module's writer: a caption
// row, then one row per report row, numbers and dates kept as such.
bool writeReportRowsXls(const QString &path, const ReportColumns &columns,
                        const ReportSource &source, QString *error);
// The same as an Excel 2007+ workbook (.xlsx).
bool writeReportRowsXlsx(const QString &path, const ReportColumns &columns,
                         const ReportSource &source, QString *error);

} // namespace vorn
