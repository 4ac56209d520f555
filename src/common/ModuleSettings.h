#pragma once

#include <QString>

namespace vorn {

// The module's own settings, from VORN.ini beside the host program. Everything has a default
// that works without the file; the file store's account comes only from the file (or the
// environment), never from the code.
struct ModuleSettings
{
    // Actions a window has but does not show unless the settings say so.
    bool showPictureDownload = false;            // [Windows] ShowPictureDownload
    bool showStockButtons = false;               // [Windows] ShowStockButtons
    bool showSampleTakingPictureButtons = false; // [Windows] ShowSampleTakingPictureButtons
    // The archive's import of products from spreadsheets and pictures from a folder; shown
    // unless switched off.
    bool showImport = true; // [Windows] ShowImport

    // The picture store: its account (VORN_FILESTORE_USER / _PASSWORD override the file),
    // whether a TLS server's certificate is checked, a certificate authority file to check it
    // against (empty: the system's), and the local cache of full-size pictures (empty: the
    // user's cache folder).
    QString fileStoreUser;           // [FileStore] User
    QString fileStorePassword;       // [FileStore] Password
    bool fileStoreVerifyPeer = true; // [FileStore] VerifyPeer
    QString fileStoreCaFile;         // [FileStore] CaFile
    QString pictureCache;            // [FileStore] Cache

    // One folder holding Report/, image/ and the QR library (empty: the module's own folders,
    // beside the host program or where the package installed them).
    QString programFolder;

    static ModuleSettings read(const QString &iniPath);
};

} // namespace vorn
