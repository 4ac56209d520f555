#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// Module-wide session values, copied from the host on every GetDllForm call.
extern QString gConnectionString; // argument 20
extern QString gOperatorName;     // argument 7
extern QString gOperatorName2;    // argument 7 again; nothing reads it
extern QString gHostString8;      // argument 8
extern QString gCaption;          // argument 9 as given
extern QString gReadOnlyFlag;     // argument 10: "1" hides the archive windows' editing buttons
extern QStringList gHostStrings;  // arguments 11 to 19
extern QString gFileServerAddress; // SYSTEMSET.INI [SERVER] 服务器地址
extern QString gServerAddress;     // default server; later the file server before downloads
extern QString gDatabaseName;
extern QString gDatabaseUser;
extern QString gDatabasePassword;
extern QString gSampleNoType;    // YPFile.INI [样品编号] 编号类型
extern QString gSampleNoIniPath; // full path of YPFile.INI
extern void *gHostApplication;   // argument 1 as passed
extern void *gModuleApplication; // the application object current when the module loaded
extern void *gExitApplication;   // made current again by the exit procedure
extern int gReserved2;
extern int gReserved4;

// The defaults of the built-in connection string. They come from the module's settings
// (VORN.ini beside the host program, section [Database], or VORN_DEFAULT_DB_* in the
// environment), never from the code.
void loadConnectionDefaults();
QString defaultConnectionString();

void clearSessionStrings();

} // namespace vorn
