#pragma once

#include "PreparedReport.h"
#include "ReportError.h"
#include "ReportSource.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace vorn {

// A report: a template, the named variables set for it, and the layout of the template over
// rows. Fields and variables are looked up without regard to case; a variable hides a field
// of the same name. Built-in values: [PAGE], [PAGES], [LINE] (number of the row, from 1),
// [DATE], [TIME].
//
//   Report report = Report::load(folder + "/Report/拿样清单.rmf"); // throws ReportError
//   report.setVariable("printer", operatorName);
//   PreparedReport pages = report.prepare(DataSetSource(rows, DataSetSource::Rows::All));
//   pages.writePdf(path);   // or ReportPrinting::print / preview
class Report
{
public:
    explicit Report(ReportTemplate tmpl);
    static Report load(const QString &path) { return Report(ReportTemplate::load(path)); }

    const ReportTemplate &reportTemplate() const { return m_template; }
    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;

    // Lays the template over the rows: the page header on top of every page, the data band
    // once per row (on a new page when it does not fit, or always where the band says so),
    // the summary after the last row and the page footer at the bottom of every page. A
    // template without a data band, or no rows, gives one page.
    PreparedReport prepare(const ReportSource &source) const;

private:
    ReportTemplate m_template;
    QHash<QString, QVariant> m_variables; // names in lower case
};

// The text of a value as a report shows it; format as in [name:format]: "0", "0.00" for
// numbers, a date-time pattern ("yyyy-MM-dd") for dates and times.
QString reportValueText(const QVariant &value, const QString &format = QString());

} // namespace vorn
