#include "platform/ini/ModuleFolders.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// VORN_DATA_FROM_BIN, VORN_LIB_FROM_BIN and VORN_SYSCONF_FROM_BIN, the install folders relative
// to the host program's folder (<prefix>/bin), come from the build, so that a package unpacked
// anywhere (a test's scratch root) finds its own files.

namespace vorn::folders {

namespace {

QString fromProgram(const char *relative)
{
    return QDir::cleanPath(program() + QLatin1String(relative)) + QLatin1Char('/');
}

QString userFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QStringLiteral("/vorn/");
}

bool besideProgram(const QString &name)
{
    return QFileInfo::exists(program() + name);
}

} // namespace

QString program()
{
    return executableFolder();
}

bool installed()
{
    // A module beside its host is the copy that runs; the install location counts only when the
    // program's folder holds no module of its own.
    return !besideProgram(QStringLiteral("libVORN.so")) &&
           QFileInfo(fromProgram(VORN_DATA_FROM_BIN)).isDir();
}

QString settingsFile(const QString &name)
{
    if (besideProgram(name) || !installed())
        return program() + name;
    for (const QString &folder :
         {userFolder(QStandardPaths::GenericConfigLocation), fromProgram(VORN_SYSCONF_FROM_BIN)}) {
        if (QFileInfo::exists(folder + name))
            return folder + name;
    }
    return program() + name;
}

QString writableSettingsFile(const QString &name)
{
    if (besideProgram(name) || !installed())
        return program() + name;
    return userFolder(QStandardPaths::GenericConfigLocation) + name;
}

QString shippedFile(const QString &folder, const QString &fileName)
{
    const QString relative = folder + QLatin1Char('/') + fileName;
    if (besideProgram(relative) || !installed())
        return program() + relative;
    for (const QString &place :
         {userFolder(QStandardPaths::GenericDataLocation), fromProgram(VORN_SYSCONF_FROM_BIN)}) {
        if (QFileInfo::exists(place + relative))
            return place + relative;
    }
    return fromProgram(VORN_DATA_FROM_BIN) + relative;
}

QString writableFolder(const QString &name)
{
    if (besideProgram(name) || !installed())
        return program() + name + QLatin1Char('/');
    return userFolder(QStandardPaths::GenericDataLocation) + name + QLatin1Char('/');
}

QString libraryFile(const QString &fileName)
{
    if (besideProgram(fileName) || !installed())
        return program() + fileName;
    return fromProgram(VORN_LIB_FROM_BIN) + fileName;
}

} // namespace vorn::folders
