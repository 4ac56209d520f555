#pragma once

#include <QString>

namespace vorn {

class Connection;

// What a store looks up by a key: the first column of the first row that `sql` selects with
// the parameter `name` bound to the trimmed `key`, as trimmed text; empty when it selects
// nothing.
QString lookupText(Connection *connection, const QString &sql, const QString &name,
                   const QString &key);

} // namespace vorn
