/*
 * Reopens a query on every CP_Type row, in the module's shared category-tree order.
 */
#include "CategoryTree.h"

#include "platform/db/Query.h"
#include "server/Server.h"

namespace vorn {

void OpenCategoryTree(Query &tree)
{
    tree.close();
    tree.setSql(QStringLiteral("select * from CP_Type ") + categoryTreeOrderBy());
    tree.open();
}

} // namespace vorn
