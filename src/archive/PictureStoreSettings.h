#pragma once

#include "platform/filestore/FileStoreSettings.h"

#include <QString>

namespace vorn {

class ModuleContext;

// The file store of the product pictures as the session and the module's settings give it:
// the address (SYSTEMSET.INI's 服务器地址, a host, an ftp:// or ftps:// address or a local
// folder) with the account and the TLS settings of VORN.ini.
FileStoreSettings pictureStoreSettings(const ModuleContext &context, const QString &address);

} // namespace vorn
