#pragma once

#include <QVariantList>

namespace vorn {

// The rows of a product list as a grid export sees them: codes, Chinese names, categories,
// quantities, prices, dates, remarks with quotes and commas, time stamps. xlwt_export.py
// builds the very same cells, so both writers get identical work.
class ProductListGenerator
{
public:
    explicit ProductListGenerator(int columns) : m_columns(columns) {}

    QStringList captions() const;
    QVariantList row(int index) const;

private:
    int m_columns;
};

} // namespace vorn
