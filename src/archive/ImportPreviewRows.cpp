/*
 * Presents an import plan as a read-only DataSet for the preview grid. show() swaps in the sheet
 * and the plan inside notifyReset and rebuilds the columns: three fixed ones (RowNo, Status,
 * Reason), then one per product field. The text of the field columns is worked out again from the
 * sheet's cells through ProductImport::rowValues. The values of the last row asked for are cached,
 * so the sheet and the plan must stay alive while the rows are shown.
 */
#include "ImportPreviewRows.h"

#include "ImportSheet.h"
#include "ProductImportFields.h"

namespace vorn {

ImportPreviewRows::ImportPreviewRows(QObject *parent) : DataSet(parent)
{
    setReadOnly(true);
}

QString ImportPreviewRows::statusText(ProductImport::Status status)
{
    switch (status) {
    case ProductImport::Status::New:
        return QStringLiteral("新增");
    case ProductImport::Status::Update:
        return QStringLiteral("更新");
    case ProductImport::Status::Unchanged:
        return QStringLiteral("不变");
    case ProductImport::Status::Refused:
        return QStringLiteral("拒绝");
    }
    return {};
}

void ImportPreviewRows::show(const ImportSheet *sheet, const ProductImport::Plan *plan)
{
    notifyReset([&] {
        m_sheet = sheet;
        m_plan = plan;
        // The cached values belong to the old plan; -1 makes the next valuesOf recompute.
        m_cachedRow = -1;
        m_fields = {{QStringLiteral("RowNo"), FieldType::Integer, 0},
                    {QStringLiteral("Status"), FieldType::String, 0},
                    {QStringLiteral("Reason"), FieldType::String, 0}};
        m_fieldOf.clear();
        const QList<ImportField> &all = ProductImportFields::all();
        for (int f = 0; f < all.size(); ++f) {
            m_fields.append({all[f].field, FieldType::String, 0});
            // m_fieldOf[k] is the index in ProductImportFields::all() shown by column k + 3; as
            // built here it is simply k.
            m_fieldOf.append(f);
        }
    });
    resetCursorAfterReload();
}

int ImportPreviewRows::recordCount() const
{
    return m_plan ? int(m_plan->rows.size()) : 0;
}

const QStringList &ImportPreviewRows::valuesOf(int row) const
{
    // A grid asks for many columns of one row in turn, so only a change of row recomputes the
    // values.
    if (row != m_cachedRow) {
        const ProductImport::PlannedRow &p = m_plan->rows[row];
        m_cached = ProductImport::rowValues(m_sheet->cells(p.row), m_plan->mapping, m_plan->options)
                       .values;
        m_cachedRow = row;
    }
    return m_cached;
}

QString ImportPreviewRows::text(int row, int col) const
{
    const ProductImport::PlannedRow &p = m_plan->rows[row];
    switch (col) {
    case 0:
        return QString::number(m_sheet->rowNumber(p.row));
    case 1:
        return statusText(p.status);
    case 2:
        return p.reason;
    default:
        // Column 5 shows field m_fieldOf[2]. Both value() calls give a default (-1, then an empty
        // string) when out of range, so a column past the fields shows empty text.
        return valuesOf(row).value(m_fieldOf.value(col - 3, -1));
    }
}

QVariant ImportPreviewRows::value(int row, int col) const
{
    // RowNo goes out as a number so that it compares numerically; every other column goes out as
    // its text.
    if (col == 0)
        return m_sheet->rowNumber(m_plan->rows[row].row);
    return text(row, col);
}

bool ImportPreviewRows::isNull(int row, int col) const
{
    // RowNo is never null; any other column is null when its text is empty.
    return col > 0 && text(row, col).isEmpty();
}

} // namespace vorn
