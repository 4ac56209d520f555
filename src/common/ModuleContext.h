#pragma once

#include "ModuleSettings.h"
#include "platform/ui/GridStyle.h"

#include <QString>

namespace vorn {

class Connection;
class IconList;

// What the host said about the session, as the windows read it. The module keeps one set,
// brought up to date on every call from the host, so a window opened earlier sees the values
// of the latest call.
struct SessionValues
{
    QString connectionString;  // for a dialog that opens a connection of its own
    QString operatorName;      // written into the who-columns and report variables
    QString readOnlyFlag;      // "1": browse only
    QString fileServerAddress; // the picture store
    QString serverAddress;     // the default server, used as the picture store for downloads

    bool readOnly() const { return readOnlyFlag == u"1"; }
};

// The shared display styles the windows bind their grids and trees to by name.
struct DisplayStyles
{
    GridStyle Default;  // bold column headers of the product, sample-taking and stock grids
    GridStyle SHuangSe; // selected row of the product grids on deep yellow
    GridStyle Red;      // selected node of the category tree beside the product grids

    static const DisplayStyles &standard();
};

// Everything a window works with that is not its own: the module's database connection, the
// session values, the toolbar pictures, the display styles and the module's settings. Whoever opens a window hands it
// in; a window never looks for its session in globals. A context is a set of pointers and is
// copied freely; what it points to outlives the windows.
class ModuleContext
{
public:
    ModuleContext() = default;
    ModuleContext(Connection *connection, const SessionValues *session, const IconList *icons,
                  const DisplayStyles *styles = &DisplayStyles::standard(),
                  const ModuleSettings *settings = nullptr);

    // The shared connection; nullptr for a dialog made on its own (it opens one itself).
    Connection *connection() const { return m_connection; }
    const SessionValues &session() const;
    const IconList &icons() const;
    const DisplayStyles &styles() const;
    // The module's settings; the defaults when none were handed in.
    const ModuleSettings &settings() const;

private:
    Connection *m_connection = nullptr;
    const SessionValues *m_session = nullptr;
    const IconList *m_icons = nullptr;
    const DisplayStyles *m_styles = nullptr;
    const ModuleSettings *m_settings = nullptr;
};

} // namespace vorn
