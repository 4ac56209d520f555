#include "ModuleWindows.h"

#include "DataLink.h"
#include "ModuleEntry.h"
#include "archive/TfrmCPManage.h"
#include "query/TfrmCPManageCX.h"
#include "reference/TfrmCPType.h"
#include "sampletaking/TfrmKHGetCPManage.h"

namespace vorn {

void registerModuleWindows()
{
    // Each window gets the shared data module's context; the module connects before it opens
    // any window, so the data module exists whenever a factory runs.
    WindowKinds::registerKind(1, [](QWidget *owner) -> QWidget * {
        return new TfrmCPType(owner, DataLink_VORN->context());
    });
    WindowKinds::registerKind(2, [](QWidget *owner) -> QWidget * {
        return new TfrmCPManage(owner, DataLink_VORN->context());
    });
    WindowKinds::registerKind(3, [](QWidget *owner) -> QWidget * {
        return new TfrmKHGetCPManage(owner, DataLink_VORN->context());
    });
    WindowKinds::registerKind(4, [](QWidget *owner) -> QWidget * {
        return new TfrmCPManageCX(owner, DataLink_VORN->context());
    });
}

} // namespace vorn
