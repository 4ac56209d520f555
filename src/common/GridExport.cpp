#include "GridExport.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Messages.h"
#include "platform/xls/XlsWriter.h"

namespace vorn {

namespace {

void tell(const QString &text)
{
    Messages::show(MsgIcon::None, QStringLiteral("提示信息"), text, MsgButtons::Ok);
}

bool isTruthy(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("1");
    }
    return v.toDouble() != 0.0;
}

} // namespace

QString ChangeFileExt(const QString &name, const QString &ext)
{
    const qsizetype slash =
        qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return name.left(dot) + ext;
    return name + ext;
}

void ExportGridToXls(const QString &defaultFileName, DataGrid *grid)
{
    const QString chosen =
        FileDialogs::saveFileName(grid ? grid->window() : nullptr, QString(), defaultFileName,
                                  QStringLiteral("xls(*.xls)|*.xls|全部(*.*)|*.*"), true);
    if (chosen.isEmpty())
        return;
    if (!grid) {
        tell(QStringLiteral("导出失败!"));
        return;
    }
    const QString path = ChangeFileExt(chosen, QStringLiteral(".xls"));

    const QList<GridColumn *> columns = grid->visibleColumns();
    QStringList captions;
    for (const GridColumn *col : columns)
        captions << col->headerText();
    XlsWriter writer(captions);
    // Group rows come out as a line of their own, as the grid shows them when expanded.
    for (const GroupingProxyModel::DisplayRow &row : grid->allRows()) {
        writer.beginRow();
        if (row.group) {
            writer.setText(0, row.groupText);
            continue;
        }
        for (int c = 0; c < columns.size(); ++c) {
            GridColumn *col = columns[c];
            const QVariant value = grid->cellValue(row.sourceRow, col);
            if (col->editor() == GridColumn::Editor::CheckBox)
                writer.setBool(c, isTruthy(value));
            else
                writer.setValue(c, value);
        }
    }
    QString error;
    if (!writer.save(path, &error)) {
        tell(QStringLiteral("创建失败,源文件可能处于编辑状态!"));
        return;
    }
    tell(QStringLiteral("成功导出!"));
}

} // namespace vorn
