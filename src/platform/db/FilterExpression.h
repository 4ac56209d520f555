#pragma once

#include "FieldDef.h"
#include "RowStore.h"

#include <QString>
#include <QVector>
#include <memory>

namespace vorn {

// A compiled client-side filter in the search panels' syntax:
//   Name='text'   Name like '%wo%rd%'   joined by "and" / "or" (and binds tighter),
// text between single quotes with an inner quote doubled. Field names are matched without
// regard to case; like compares without regard to case.
class RowFilter
{
public:
    virtual ~RowFilter() = default;
    virtual bool matches(const RowStore &store, int row) const = 0;
    // The rows of the store's first `rows` that match, in order, appended to `out`.
    virtual void select(const RowStore &store, int rows, QVector<int> &out) const;
};

// Throws DbError with a readable reason for a malformed expression or an unknown field.
std::unique_ptr<RowFilter> compileFilter(const QString &expression, const FieldList &fields);

// What a user typed, for a like pattern: "_" (and "[") stand for themselves, written "[_]"
// and "[[]"; "%" stays the wildcard for any run of characters. Quotes are the caller's.
QString likeLiteral(QStringView typed);

} // namespace vorn
