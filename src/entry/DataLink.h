#pragma once

#include "platform/db/Connection.h"

#include <QObject>

namespace vorn {

class IconList;

// The shared data module: the one database connection of the module, the toolbar icons and
// the grid styles. Exactly one exists while the module is loaded, owned by the host's
// application object and registered under the object name "DataLink_VORN".
class TDataLink_VORN : public QObject
{
    Q_OBJECT
public:
    explicit TDataLink_VORN(QObject *owner);
    ~TDataLink_VORN() override;

    Connection ADOLink;
    IconList *QuarnImgList() const { return m_icons; }

private:
    void DataModuleDestroy();
    IconList *m_icons;
};

extern TDataLink_VORN *DataLink_VORN;

} // namespace vorn
