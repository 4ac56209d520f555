// Where the module looks for its files. Run from the build tree it is a copy beside its host
// program; the package test copies this program into an unpacked package's /usr/bin, where the
// installed layout holds.
#include "platform/ini/ModuleFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

QString installRoot()
{
    return QDir::cleanPath(folders::program() + QStringLiteral("../.."));
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(ModuleFoldersTest, ACopyBesideItsHostKeepsEverythingInTheProgramsFolder)
{
    if (folders::installed())
        GTEST_SKIP() << "runs from an installed layout";
    const QString here = folders::program();
    EXPECT_EQ(folders::settingsFile(QStringLiteral("VORN.ini")), here + QStringLiteral("VORN.ini"));
    EXPECT_EQ(folders::writableSettingsFile(QStringLiteral("YPFile.INI")),
              here + QStringLiteral("YPFile.INI"));
    EXPECT_EQ(folders::shippedFile(QStringLiteral("Report"), QStringLiteral("样品标签.rmf")),
              here + QStringLiteral("Report/样品标签.rmf"));
    EXPECT_EQ(folders::writableFolder(QStringLiteral("Layout")), here + QStringLiteral("Layout/"));
    EXPECT_EQ(folders::libraryFile(QStringLiteral("libMakeQRBarcode.so")),
              here + QStringLiteral("libMakeQRBarcode.so"));
}

// Each step puts a file in one more place; the lookup must move to it, so the order of the places
// is what the table shows: beside the host program first, then the user's, then the system's,
// then what the package shipped.
TEST(ModuleFoldersTest, AnInstalledModuleReadsTheNearestCopyAndWritesInTheUsersFolders)
{
    if (!folders::installed())
        GTEST_SKIP() << "runs only from an unpacked package (see PackageTourTest.sh)";
    const QString root = installRoot();
    const QString bin = folders::program();
    const QString home = QDir::homePath();

    const QString ini = QStringLiteral("VORN.ini");
    EXPECT_EQ(folders::settingsFile(ini), root + QStringLiteral("/etc/vorn/VORN.ini"));
    touch(home + QStringLiteral("/.config/vorn/VORN.ini"));
    EXPECT_EQ(folders::settingsFile(ini), home + QStringLiteral("/.config/vorn/VORN.ini"));
    touch(bin + ini);
    EXPECT_EQ(folders::settingsFile(ini), bin + ini);
    QFile::remove(bin + ini);

    const QString label = QStringLiteral("样品标签.rmf");
    const QString shipped = root + QStringLiteral("/usr/share/vorn/Report/") + label;
    ASSERT_TRUE(QFileInfo::exists(shipped));
    const QStringList nearer = {
        root + QStringLiteral("/etc/vorn/Report/") + label,
        home + QStringLiteral("/.local/share/vorn/Report/") + label,
        bin + QStringLiteral("Report/") + label,
    };
    EXPECT_EQ(folders::shippedFile(QStringLiteral("Report"), label), shipped);
    for (const QString &place : nearer) {
        touch(place);
        EXPECT_EQ(folders::shippedFile(QStringLiteral("Report"), label), place);
    }
    QDir(bin + QStringLiteral("Report")).removeRecursively();

    EXPECT_EQ(folders::writableSettingsFile(QStringLiteral("YPFile.INI")),
              home + QStringLiteral("/.config/vorn/YPFile.INI"));
    EXPECT_EQ(folders::writableFolder(QStringLiteral("Layout")),
              home + QStringLiteral("/.local/share/vorn/Layout/"));
    EXPECT_TRUE(QFileInfo::exists(folders::libraryFile(QStringLiteral("libMakeQRBarcode.so"))));
    EXPECT_TRUE(QFileInfo::exists(folders::libraryFile(QStringLiteral("libVORN.so"))));
}
