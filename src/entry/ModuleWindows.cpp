#include "ModuleWindows.h"

#include "ModuleEntry.h"

namespace vorn {

void registerModuleWindows()
{
    // Kinds 1 to 4 register here as their windows are built.
}

} // namespace vorn
