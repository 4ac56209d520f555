#include "Session.h"

#include "platform/ini/IniFile.h"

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
QString gDatabaseName;
QString gDatabaseUser;
QString gDatabasePassword;
QString gSampleNoType;
QString gSampleNoIniPath;
void *gHostApplication = nullptr;
void *gModuleApplication = nullptr;
void *gExitApplication = nullptr;
int gReserved2 = 0;
int gReserved4 = 0;

namespace {

QString setting(const IniFile &ini, const char *key, const char *envName)
{
    const QByteArray env = qgetenv(envName);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return ini.readString(QStringLiteral("Database"), QString::fromLatin1(key));
}

} // namespace

void loadConnectionDefaults()
{
    const IniFile ini(executableFolder() + QStringLiteral("VORN.ini"));
    gServerAddress = setting(ini, "DefaultServer", "VORN_DEFAULT_DB_SERVER");
    gDatabaseName = setting(ini, "DefaultDatabase", "VORN_DEFAULT_DB_NAME");
    gDatabaseUser = setting(ini, "DefaultUser", "VORN_DEFAULT_DB_USER");
    gDatabasePassword = setting(ini, "DefaultPassword", "VORN_DEFAULT_DB_PASSWORD");
}

QString defaultConnectionString()
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + gDatabasePassword +
           QStringLiteral(";Persist Security Info=True;User ID=") + gDatabaseUser +
           QStringLiteral(";Initial Catalog=") + gDatabaseName + QStringLiteral(";Data Source=") +
           gServerAddress;
}

void clearSessionStrings()
{
    for (QString *s : {&gConnectionString, &gOperatorName, &gOperatorName2, &gHostString8,
                       &gCaption, &gReadOnlyFlag, &gFileServerAddress, &gServerAddress,
                       &gDatabaseName, &gDatabaseUser, &gDatabasePassword, &gSampleNoType,
                       &gSampleNoIniPath})
        s->clear();
    gHostStrings.clear();
}

} // namespace vorn
