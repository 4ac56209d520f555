#pragma once

#include <QString>

namespace vorn {

// One string of an INI file in the host program's folder; the default when the file, the
// section or the key is missing. Files made on Windows in GB2312/GBK are read too.
void ReadIniString(const QString &fileName, const QString &section, const QString &key,
                   QString &value, const QString &defaultValue);

} // namespace vorn
