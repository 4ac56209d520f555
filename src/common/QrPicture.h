#pragma once

#include <QString>

namespace vorn {

// The QR picture of a label: libMakeQRBarcode.so, loaded by its path from the given folder (empty:
// the module's own, see ModuleFolders), writes image/temp.bmp in that folder. One file serves every
// label of a run, so each picture must be read before the next is made.
class QrPicture
{
public:
    explicit QrPicture(QString programFolder);

    static QString libraryFileName() { return QStringLiteral("libMakeQRBarcode.so"); }
    QString libraryPath() const;
    // The full path of image/temp.bmp: the value of the report variable QRBARCODE.
    QString picturePath() const;

    // Makes the picture of text (trimmed by the caller). False when the library or its Make
    // is missing, the folder cannot be made, or no picture was written.
    bool make(const QString &text);

private:
    QString imageFolder() const;

    QString m_folder;
};

} // namespace vorn
