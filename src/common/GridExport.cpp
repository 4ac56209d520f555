#include "GridExport.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Messages.h"
#include "platform/xls/XlsWriter.h"
#include "platform/xls/XlsxWriter.h"

#include <QTimeZone>
#include <limits>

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

// The local date and time of instants, for the date cells of an export. Converting each one
// through the C library asks the time zone database (a file system call) every time; the
// offset is the same between two transitions of the zone, so it is looked up once per span.
class WallClock
{
public:
    QDateTime at(qint64 msecs)
    {
        if (!m_zone.hasTransitions())
            return QDateTime::fromMSecsSinceEpoch(msecs);
        if (msecs < m_from || msecs >= m_to)
            lookUp(msecs);
        // A date-time in UTC whose date and time read as the local clock shows them.
        return QDateTime::fromMSecsSinceEpoch(msecs + m_offset, Qt::UTC);
    }

private:
    void lookUp(qint64 msecs)
    {
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        m_offset = qint64(m_zone.offsetFromUtc(instant)) * 1000;
        const QTimeZone::OffsetData before = m_zone.previousTransition(instant.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(instant);
        m_from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch()
                                        : std::numeric_limits<qint64>::min();
        m_to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch()
                                     : std::numeric_limits<qint64>::max();
    }

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_offset = 0;
};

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

// The filter of every export: .xls first, as the host's users expect it.
const QString &exportFilter()
{
    static const QString f = QStringLiteral("xls(*.xls)|*.xls|xlsx(*.xlsx)|*.xlsx|全部(*.*)|*.*");
    return f;
}

bool isXlsxPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

namespace {

// The rows of the grid into a writer of either kind: every row, the group rows as a line of
// their own, as the grid shows them when expanded.
template <class Writer>
void writeGridRows(Writer &writer, const DataGrid *grid, const QList<GridColumn *> &columns)
{
    // Cells are read from the dataset by field position and kind, text without copying it:
    // an export reads millions of cells.
    const DataSet *ds = grid->dataSet();
    QVector<int> fieldOf(columns.size(), -1);
    for (int c = 0; c < columns.size(); ++c)
        fieldOf[c] = ds ? ds->fieldIndex(columns[c]->fieldName()) : -1;
    QString scratch;
    WallClock clock;
    for (const GroupingProxyModel::DisplayRow &row : grid->allRows()) {
        writer.beginRow();
        if (row.group) {
            writer.setText(0, row.groupText);
            continue;
        }
        for (int c = 0; c < columns.size(); ++c) {
            const int f = fieldOf[c];
            const bool null = f < 0 || ds->isNull(row.sourceRow, f);
            if (columns[c]->editor() == GridColumn::Editor::CheckBox) {
                writer.setBool(c, !null && isTruthy(ds->value(row.sourceRow, f)));
                continue;
            }
            if (null)
                continue;
            switch (ds->fields()[f].type) {
            case FieldType::String:
                writer.setText(c, ds->textView(row.sourceRow, f, scratch));
                break;
            case FieldType::Number:
            case FieldType::Integer:
                writer.setNumber(c, ds->value(row.sourceRow, f).toDouble());
                break;
            case FieldType::DateTime:
                writer.setDateTime(c, clock.at(ds->dateTimeMSecs(row.sourceRow, f)));
                break;
            default:
                writer.setValue(c, ds->value(row.sourceRow, f));
            }
        }
    }
}

bool writeXls(const QString &path, const DataGrid *grid, const QList<GridColumn *> &columns)
{
    QStringList captions;
    for (const GridColumn *col : columns)
        captions << col->headerText();
    XlsWriter writer(captions);
    writeGridRows(writer, grid, columns);
    QString error;
    return writer.save(path, &error);
}

// An .xlsx export keeps what the grid shows of its columns: caption, width and the display
// picture of its numbers and dates.
bool writeXlsx(const QString &path, const DataGrid *grid, const QList<GridColumn *> &columns)
{
    QList<XlsxWriter::Column> sheetColumns;
    for (const GridColumn *col : columns) {
        XlsxWriter::Column sc;
        sc.caption = col->headerText();
        sc.width = XlsxWriter::widthFromPixels(col->width());
        const QString picture = col->displayFormat();
        if (!picture.isEmpty()) {
            const bool dated = col->editor() == GridColumn::Editor::Date ||
                               col->editor() == GridColumn::Editor::DateTime;
            if (dated)
                sc.dateFormat = XlsxWriter::dateFormatFrom(picture);
            else
                sc.numberFormat = XlsxWriter::numberFormatFrom(picture);
        }
        sheetColumns << sc;
    }
    XlsxWriter writer(path, sheetColumns);
    writeGridRows(writer, grid, columns);
    return writer.save();
}

} // namespace

void ExportGridToXls(const QString &defaultFileName, DataGrid *grid)
{
    const QString chosen = FileDialogs::saveFileName(grid ? grid->window() : nullptr, QString(),
                                                     defaultFileName, exportFilter(), true);
    if (chosen.isEmpty())
        return;
    if (!grid) {
        tell(QStringLiteral("导出失败!"));
        return;
    }
    const QList<GridColumn *> columns = grid->visibleColumns();
    const bool saved = isXlsxPath(chosen)
                           ? writeXlsx(chosen, grid, columns)
                           : writeXls(ChangeFileExt(chosen, QStringLiteral(".xls")), grid, columns);
    if (!saved) {
        tell(QStringLiteral("创建失败,源文件可能处于编辑状态!"));
        return;
    }
    tell(QStringLiteral("成功导出!"));
}

} // namespace vorn
