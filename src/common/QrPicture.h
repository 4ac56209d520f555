#pragma once

#include <QString>

namespace vorn {

// The QR picture of a label: libMakeQRBarcode.so in the host program's folder, loaded by file
// name, writes image/temp.bmp there. One file serves every label of a run, so each picture
// must be read before the next is made.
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
    QString m_folder;
};

// The host program's folder: the one the settings name, else the running program's.
QString ProgramFolder(const QString &configured);

} // namespace vorn
