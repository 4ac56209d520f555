#include "CopyRow.h"

#include "platform/db/DataSet.h"

namespace vorn {

namespace {

StoreFailure copy(DataSet &dest, const QList<CopyColumn> &columns, const DataSet &source,
                  int columnTag, bool zeroRule)
{
    try {
        for (const CopyColumn &column : columns) {
            if (column.tag != columnTag)
                continue;
            if (!zeroRule && !column.visible)
                continue;
            const QString field = column.fieldName.trimmed();
            if (zeroRule && field.isEmpty())
                continue;
            // The source's field is looked up once for its text and its value.
            const int sourceCol = source.requireField(field);
            const int row = source.recNo();
            QString scratch;
            if (row >= 0 && !source.textView(row, sourceCol, scratch).trimmed().isEmpty())
                dest.setFieldValue(field, source.value(row, sourceCol));
            else if (zeroRule && column.summaryFormat == QLatin1String("0"))
                dest.setFieldValue(field, 0);
            else
                dest.setFieldValue(field, QVariant());
        }
        return {};
    } catch (const std::exception &e) {
        // The cause, when it is one the user can act on, follows the words; the engine's own
        // text goes behind the message's details.
        return StoreFailure::of(StoreFailure::Kind::CopyBack,
                                QStringLiteral("设置Cds保存信息失败!"), &e);
    }
}

} // namespace

StoreFailure CopyRowToTable(DataSet &dest, const QList<CopyColumn> &columns, const DataSet &source,
                            const QString &, int columnTag)
{
    return copy(dest, columns, source, columnTag, false);
}

StoreFailure CopyRowToTableZero(DataSet &dest, const QList<CopyColumn> &columns,
                                const DataSet &source, const QString &, int columnTag)
{
    return copy(dest, columns, source, columnTag, true);
}

} // namespace vorn
