#pragma once

#include "common/ModuleContext.h"
#include "platform/db/Connection.h"

#include <QObject>

namespace vorn {

class IconList;

// The shared data module: the one database connection of the module, the toolbar pictures,
// the display styles and the session values the windows read. Exactly one exists while the
// module is loaded, owned by the host's application object and registered under the object
// name "DataLink_VORN"; every window gets its parts through context().
class TDataLink_VORN : public QObject
{
    Q_OBJECT
public:
    explicit TDataLink_VORN(QObject *owner);
    ~TDataLink_VORN() override;

    Connection ADOLink;
    const IconList *QuarnImgList() const { return m_icons; }
    // Brought up to date by the entry on every call from the host.
    SessionValues session;
    ModuleSettings settings;

    ModuleContext context();

private:
    void DataModuleDestroy();
    IconList *m_icons;
};

extern TDataLink_VORN *DataLink_VORN;

} // namespace vorn
