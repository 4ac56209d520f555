#pragma once

#include "ProductImport.h"
#include "platform/db/DataSet.h"

namespace vorn {

class ImportSheet;

// The rows of an import's plan as the preview grid shows them: the sheet's row number, what
// will happen to the row (新增, 更新, 不变, 拒绝), why, and the values each mapped field will
// get (every field; the grid shows the mapped ones), worked out from the sheet's cells when a row
// is shown (the plan keeps no copy of them).
class ImportPreviewRows : public DataSet
{
    Q_OBJECT
public:
    explicit ImportPreviewRows(QObject *parent = nullptr);

    // Shows a new plan of the sheet (both must outlive the rows or the next call).
    void show(const ImportSheet *sheet, const ProductImport::Plan *plan);

    static QString statusText(ProductImport::Status status);

    const FieldList &fields() const override { return m_fields; }
    int recordCount() const override;
    QVariant value(int row, int col) const override;
    bool isNull(int row, int col) const override;
    QString text(int row, int col) const override;
    void setValue(int, int, const QVariant &) override {}

private:
    const QStringList &valuesOf(int row) const;

    FieldList m_fields;
    QList<int> m_fieldOf; // per column from the fourth: the product field it shows
    const ImportSheet *m_sheet = nullptr;
    const ProductImport::Plan *m_plan = nullptr;
    mutable int m_cachedRow = -1;
    mutable QStringList m_cached;
};

} // namespace vorn
