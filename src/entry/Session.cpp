/*
 * Keeps host-supplied session values in module globals, fills the default server address, copies a
 * subset out for the windows and empties the strings on unload.
 */
#include "Session.h"

#include "common/ModuleContext.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ModuleFolders.h"

namespace vorn {

QString gConnectionString;
QString gOperatorName;
QString gOperatorName2;
QString gHostString8;
QString gCaption;
QString gReadOnlyFlag;
QStringList gHostStrings;
QString gFileServerAddress;
QString gServerAddress;
QString gSampleNoType;
QString gSampleNoIniPath;
void *gHostApplication = nullptr;
void *gModuleApplication = nullptr;
void *gExitApplication = nullptr;
int gReserved2 = 0;
int gReserved4 = 0;

void loadDefaultServerAddress()
{
    // A non-empty environment variable wins over the settings file; an empty or unset one falls
    // through to VORN.ini.
    const QByteArray env = qgetenv("VORN_DEFAULT_DB_SERVER");
    if (!env.isEmpty()) {
        gServerAddress = QString::fromLocal8Bit(env);
        return;
    }
    const IniFile ini(folders::settingsFile(QStringLiteral("VORN.ini")));
    gServerAddress = ini.readString(QStringLiteral("Database"), QStringLiteral("DefaultServer"));
}

SessionValues readSessionValues()
{
    // Only these five globals are handed on; the others are not read here.
    SessionValues v;
    v.connectionString = gConnectionString;
    v.operatorName = gOperatorName;
    v.readOnlyFlag = gReadOnlyFlag;
    v.fileServerAddress = gFileServerAddress;
    v.serverAddress = gServerAddress;
    return v;
}

void clearSessionStrings()
{
    // Pointer and integer globals are left as they are; the string list is cleared next.
    for (QString *s :
         {&gConnectionString, &gOperatorName, &gOperatorName2, &gHostString8, &gCaption,
          &gReadOnlyFlag, &gFileServerAddress, &gServerAddress, &gSampleNoType, &gSampleNoIniPath})
        s->clear();
    gHostStrings.clear();
}

} // namespace vorn
