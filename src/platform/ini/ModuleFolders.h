#pragma once

#include <QString>

namespace vorn {

// Where the module's files lie. A copy of the module beside its host program (a build tree, a
// folder copied to a workstation) keeps everything there, as it always has. An installed
// module (the host program in <prefix>/bin, the module's files under <prefix>/share/vorn and
// <prefix>/lib/…/vorn) reads what it ships from the install location and writes what it makes
// (layouts, YPFile.INI, the QR picture, the embedded database) in the user's own folders; a file
// put beside the host program still wins there too.
namespace folders {

// The running program's folder, with a trailing separator.
QString program();

// True when the module runs from an installed package rather than from a copy beside its host.
bool installed();

// A settings file the module reads (VORN.ini, SYSTEMSET.INI): beside the host program, else the
// user's configuration folder, else the system's (/etc/vorn), else beside the host program
// (where it would be made).
QString settingsFile(const QString &name);

// A settings file the module also writes (YPFile.INI): beside the host program when one is
// there or the module is not installed, else in the user's configuration folder.
QString writableSettingsFile(const QString &name);

// A file of a folder the module ships and only reads (a template of Report): the first that is
// there of the copy beside the host program, the user's data folder, the system's settings
// folder (/etc/vorn, where a company keeps its own) and the install location.
QString shippedFile(const QString &folder, const QString &fileName);

// A folder the module writes to (Layout, image, data), with a trailing separator: beside the
// host program when it is there or the module is not installed, else in the user's data folder.
QString writableFolder(const QString &name);

// A library the module loads by its path (the QR library): beside the host program when it is
// there, else in the module's library folder.
QString libraryFile(const QString &fileName);

} // namespace folders

} // namespace vorn
