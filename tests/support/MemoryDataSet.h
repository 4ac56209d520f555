#pragma once

#include "platform/db/DataSet.h"

#include <QList>
#include <QVariantList>

namespace vorn::test {

// A small in-memory dataset for widget tests: typed fields, rows of QVariants, values applied
// at once (a value that does not fit the field's type is refused as the data layer does).
class MemoryDataSet : public DataSet
{
    Q_OBJECT
public:
    explicit MemoryDataSet(FieldList fields, QList<QVariantList> rows = {},
                           QObject *parent = nullptr);

    // Replaces every row, as a reload does: one reset, cursor on the first row.
    void reload(QList<QVariantList> rows);
    void appendRow(const QVariantList &values); // appended and made current

    const FieldList &fields() const override { return m_fields; }
    int recordCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int col) const override { return m_rows[row][col]; }
    bool isNull(int row, int col) const override;
    QString text(int row, int col) const override;
    void setValue(int row, int col, const QVariant &value) override;
    void append() override;
    void cancel() override;
    void deleteRow() override;

private:
    QVariant convert(int col, const QVariant &value) const;

    FieldList m_fields;
    QList<QVariantList> m_rows;
};

// Chinese literals in the tests, without the casts QT_NO_CAST_FROM_ASCII forbids.
inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace vorn::test
