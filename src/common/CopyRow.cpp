#include "CopyRow.h"

#include "DbFailureText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

namespace vorn {

namespace {

bool copy(Query &dest, const DataGrid *view, const DataSet &source, int columnTag, bool zeroRule)
{
    try {
        if (!view)
            throw DbError(QStringLiteral("No grid view"));
        for (const GridColumn *column : view->columns()) {
            if (column->tag() != columnTag)
                continue;
            if (!zeroRule && !column->isVisible())
                continue;
            const QString field = column->fieldName().trimmed();
            if (zeroRule && field.isEmpty())
                continue;
            // The source's field is looked up once for its text and its value.
            const int sourceCol = source.requireField(field);
            const int row = source.recNo();
            QString scratch;
            if (row >= 0 && !source.textView(row, sourceCol, scratch).trimmed().isEmpty())
                dest.setFieldValue(field, source.value(row, sourceCol));
            else if (zeroRule && column->summaryFormat() == QLatin1String("0"))
                dest.setFieldValue(field, 0);
            else
                dest.setFieldValue(field, QVariant());
        }
        return true;
    } catch (const std::exception &e) {
        // The cause, when it is one the user can act on, follows the words; the engine's own
        // text is behind the message's details.
        tellFailure(QStringLiteral("提示"), QStringLiteral("设置Cds保存信息失败!"),
                    StoreFailure::of(e));
        return false;
    }
}

} // namespace

bool CopyRowToTable(Query &dest, const DataGrid *view, const DataSet &source, const QString &,
                    int columnTag)
{
    return copy(dest, view, source, columnTag, false);
}

bool CopyRowToTableZero(Query &dest, const DataGrid *view, const DataSet &source, const QString &,
                        int columnTag)
{
    return copy(dest, view, source, columnTag, true);
}

} // namespace vorn
