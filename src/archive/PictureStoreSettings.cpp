/*
 * Builds the picture file store's connection settings from the address passed in, with the account
 * and TLS choices taken from the module's settings.
 */
#include "PictureStoreSettings.h"

#include "common/ModuleContext.h"

namespace vorn {

FileStoreSettings pictureStoreSettings(const ModuleContext &context, const QString &address)
{
    const ModuleSettings &s = context.settings();
    FileStoreSettings store;
    store.address = address.trimmed();
    store.user = s.fileStoreUser;
    store.password = s.fileStorePassword;
    store.verifyPeer = s.fileStoreVerifyPeer;
    store.caFile = s.fileStoreCaFile;
    return store;
}

} // namespace vorn
