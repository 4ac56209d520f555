#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

struct SessionValues;

// The module-wide session values the host hands over on every GetDllForm call. The windows
// never read them: the entry copies them into the session of the shared data module
// (readSessionValues), which every window gets with its context.
extern QString gConnectionString;  // argument 20
extern QString gOperatorName;      // argument 7
extern QString gOperatorName2;     // argument 7 again
extern QString gHostString8;       // argument 8
extern QString gCaption;           // argument 9 as given
extern QString gReadOnlyFlag;      // argument 10: "1" hides the archive windows' editing buttons
extern QStringList gHostStrings;   // arguments 11 to 19
extern QString gFileServerAddress; // SYSTEMSET.INI [SERVER] 服务器地址
extern QString gServerAddress;     // default server; later the file server before downloads
extern QString gSampleNoType;      // YPFile.INI [样品编号] 编号类型
extern QString gSampleNoIniPath;   // full path of YPFile.INI
extern void *gHostApplication;     // argument 1 as passed
extern void *gModuleApplication;   // the application object current when the module loaded
extern void *gExitApplication;     // made current again by the exit procedure
extern int gReserved2;
extern int gReserved4;

// The default server address comes from the module's settings (VORN.ini beside the host
// program, [Database] DefaultServer, or VORN_DEFAULT_DB_SERVER in the environment).
void loadDefaultServerAddress();

// The values the windows read, taken from the globals above: the one place that reads them.
SessionValues readSessionValues();

void clearSessionStrings();

} // namespace vorn
