/*
 * Builds the shared data module with an icon list it parents to itself. Destroying it closes the
 * connection and clears the global pointer, but only if that pointer still names this object.
 */
#include "DataLink.h"

#include "platform/ui/IconList.h"

namespace vorn {

TDataLink_VORN *DataLink_VORN = nullptr;

TDataLink_VORN::TDataLink_VORN(QObject *owner) : QObject(owner), m_icons(new IconList(this))
{
    setObjectName(QStringLiteral("DataLink_VORN"));
}

TDataLink_VORN::~TDataLink_VORN()
{
    DataModuleDestroy();
}

ModuleContext TDataLink_VORN::context()
{
    return ModuleContext(&ADOLink, &session, m_icons, &DisplayStyles::standard(), &settings);
}

void TDataLink_VORN::DataModuleDestroy()
{
    ADOLink.close();
    if (DataLink_VORN == this)
        DataLink_VORN = nullptr;
}

} // namespace vorn
