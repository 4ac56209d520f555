#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

class QIODevice;

namespace vorn {

// Writes an OLE2 compound document (version 3, 512-byte sectors) that holds one stream.
// The stream is handed over as consecutive parts and written as it stands, without being
// gathered into one buffer. A stream under 4096 bytes goes into the mini stream, as readers
// expect; past 109 FAT sectors (about 7 MB) the FAT is listed in DIFAT sectors.
class CompoundFileWriter
{
public:
    static bool write(QIODevice &device, QStringView streamName, const QList<QByteArrayView> &parts,
                      QString *error);
};

} // namespace vorn
