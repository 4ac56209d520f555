#pragma once

namespace vorn {

class Query;

// Opens `tree` on every product category of CP_Type, top levels first and each level in its
// own order (categories without an order before the ordered ones), the order every category
// tree of the module shows.
void OpenCategoryTree(Query &tree);

} // namespace vorn
