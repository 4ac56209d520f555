/*
 * Resolves the file name through folders::settingsFile and reads one key with IniFile, passing the
 * default along unchanged.
 */
#include "ReadIniString.h"

#include "platform/ini/IniFile.h"
#include "platform/ini/ModuleFolders.h"

namespace vorn {

void ReadIniString(const QString &fileName, const QString &section, const QString &key,
                   QString &value, const QString &defaultValue)
{
    value = IniFile(folders::settingsFile(fileName)).readString(section, key, defaultValue);
}

} // namespace vorn
