#include "ModuleWindows.h"

#include "DataLink.h"
#include "ModuleEntry.h"
#include "reference/TfrmCPType.h"

namespace vorn {

void registerModuleWindows()
{
    WindowKinds::registerKind(1, [](QWidget *owner) -> QWidget * {
        return new TfrmCPType(owner, &DataLink_VORN->ADOLink);
    });
}

} // namespace vorn
