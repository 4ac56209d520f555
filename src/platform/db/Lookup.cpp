/*
 * Opens the statement with the trimmed key bound and answers column 0 of the current row, trimmed;
 * empty when nothing is selected.
 */
#include "Lookup.h"

#include "Query.h"

namespace vorn {

QString lookupText(Connection *connection, const QString &sql, const QString &name,
                   const QString &key)
{
    Query q(connection);
    q.setSql(sql);
    q.bindValue(name, key.trimmed());
    q.open();
    return q.isEmpty() ? QString() : q.text(q.recNo(), 0).trimmed();
}

} // namespace vorn
