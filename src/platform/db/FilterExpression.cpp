#include "FilterExpression.h"

#include "DbError.h"

namespace vorn {

std::unique_ptr<RowFilter> compileFilter(const QString &, const FieldList &)
{
    throw DbError(QStringLiteral("Filters are not available yet"));
}

} // namespace vorn
