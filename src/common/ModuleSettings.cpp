/*
 * Builds the module's settings from one ini file, section Windows for the four window switches and
 * section FileStore for the picture store. Each switch goes through the lenient flag parse, and
 * the account may be replaced by the environment. programFolder is not read here and stays empty.
 */
#include "ModuleSettings.h"

#include "platform/ini/IniFile.h"

namespace vorn {

namespace {

// Blank text keeps the default. Any other text is true only when it is 1, true, yes or on, in any
// case, so "0" or "2" gives false even where the default is true.
bool flag(const QString &text, bool defaultValue)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return defaultValue;
    return t == u"1" || t == u"true" || t == u"yes" || t == u"on";
}

// A non-empty environment variable replaces the file's value; an unset or empty one leaves the
// file's value.
QString fromEnvironmentOr(const char *name, const QString &value)
{
    const QByteArray env = qgetenv(name);
    return env.isEmpty() ? value : QString::fromLocal8Bit(env);
}

} // namespace

ModuleSettings ModuleSettings::read(const QString &iniPath)
{
    const IniFile ini(iniPath);
    const QString windows = QStringLiteral("Windows");
    const QString store = QStringLiteral("FileStore");
    ModuleSettings s;
    s.showPictureDownload =
        flag(ini.readString(windows, QStringLiteral("ShowPictureDownload")), false);
    s.showStockButtons = flag(ini.readString(windows, QStringLiteral("ShowStockButtons")), false);
    s.showSampleTakingPictureButtons =
        flag(ini.readString(windows, QStringLiteral("ShowSampleTakingPictureButtons")), false);
    s.showImport = flag(ini.readString(windows, QStringLiteral("ShowImport")), true);
    s.fileStoreUser =
        fromEnvironmentOr("VORN_FILESTORE_USER", ini.readString(store, QStringLiteral("User")));
    s.fileStorePassword = fromEnvironmentOr("VORN_FILESTORE_PASSWORD",
                                            ini.readString(store, QStringLiteral("Password")));
    s.fileStoreVerifyPeer = flag(ini.readString(store, QStringLiteral("VerifyPeer")), true);
    s.fileStoreCaFile = ini.readString(store, QStringLiteral("CaFile")).trimmed();
    s.pictureCache = ini.readString(store, QStringLiteral("Cache")).trimmed();
    return s;
}

} // namespace vorn
