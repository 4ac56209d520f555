#include "ReadIniString.h"

#include "platform/ini/IniFile.h"

namespace vorn {

void ReadIniString(const QString &fileName, const QString &section, const QString &key,
                   QString &value, const QString &defaultValue)
{
    value = IniFile(executableFolder() + fileName).readString(section, key, defaultValue);
}

} // namespace vorn
