#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace vorn {

class DataSet;

// A sheet over all rows of a query (the sample-taking sheets) or over none (the letter
// paper): the template Report/<name>.rmf beside the host program, variables such as
// "printer", and where it goes. A preview offers the rows as an .xls file ("导出Excel").
struct SheetRequest
{
    enum class Output { Preview, Print, PrintWithDialog, Pdf };

    QString programFolder;
    QString templateName; // "拿样清单", "拿样清单(无单价)", "空白信笺纸"
    const DataSet *rows = nullptr;
    QList<std::pair<QString, QVariant>> variables;
    Output output = Output::Preview;
    QString pdfPath; // Output::Pdf
    QString xlsName; // the file name proposed for the rows' .xls (default: the template's)
};

// "没有找" + the template's full path (title "提示") when it is missing; the template's fault
// when it cannot be read; "打印失败！…" when the printer did not take the sheet. True when the
// sheet was made and handed on.
bool RunSheet(const SheetRequest &request);

} // namespace vorn
