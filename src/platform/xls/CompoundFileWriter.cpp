/*
 * Writes a compound document that holds one named stream, with the sectors in this order: the
 * stream's bytes from sector 0, then the mini FAT, one directory sector, the FAT and any DIFAT
 * sectors. write first sums the parts and sizes every table. It then builds a 512-byte header and
 * a tables buffer in memory. Finally it sends the header, the parts, zero padding and the tables
 * to the device in that order, so the parts are never gathered or copied.
 */
#include "CompoundFileWriter.h"

#include "BiffBuffer.h"

#include <QIODevice>

#include <algorithm>

namespace vorn {

namespace {

constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

constexpr qint64 SectorSize = 512;
constexpr qint64 MiniSectorSize = 64;
constexpr qint64 MiniStreamCutoff = 4096;
// 128 four-byte sector numbers fill one sector. A DIFAT sector keeps its last slot for the next
// DIFAT sector, so it lists only 127 FAT sectors.
constexpr quint32 IdsPerSector = SectorSize / 4;
constexpr quint32 HeaderDifatSlots = 109;

quint32 sectorsFor(qint64 bytes, qint64 unit)
{
    return quint32((bytes + unit - 1) / unit);
}

// With marker 0 this writes a chain of count consecutive sectors, each pointing at the next and
// the last at EndOfChain (first 5, count 3: 6, 7, EndOfChain). Otherwise it writes marker count
// times.
void putChain(BiffBuffer &out, quint32 first, quint32 count, quint32 marker)
{
    for (quint32 i = 0; i < count; ++i)
        out.putU32(marker != 0 ? marker : (i + 1 < count ? first + i + 1 : EndOfChain));
}

// Every entry is 128 bytes: the UTF-16 name with its terminator, zero-padded to 64 bytes, then its
// byte length, type, colour, no siblings, child, start sector and size; the last 32 bits, the high
// half of the size, stay zero.
void putDirectoryEntry(BiffBuffer &out, QStringView name, quint8 type, quint32 child, quint32 start,
                       quint32 size)
{
    const qsizetype begin = out.size();
    out.putChars(name, false);
    out.putU16(0);
    out.putZeros(64 - (out.size() - begin));
    out.putU16(name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    out.putU8(type);
    out.putU8(type != 0 ? 1 : 0); // black: a one-entry tree is trivially balanced
    out.putU32(NoStream);
    out.putU32(NoStream);
    out.putU32(child);
    out.putZeros(16 + 4 + 8 + 8); // class id, state bits, times
    out.putU32(start);
    out.putU32(size);
    out.putU32(0);
}

} // namespace

bool CompoundFileWriter::write(QIODevice &device, QStringView streamName,
                               const QList<QByteArrayView> &parts, QString *error)
{
    qint64 size = 0;
    for (const QByteArrayView &part : parts)
        size += part.size();
    // The directory entry holds the stream size in 32 bits.
    if (size > 0xFFFFFFFFll) {
        if (error)
            *error = QStringLiteral("The workbook is larger than 4 GB.");
        return false;
    }

    // Sector layout: stream data (or the mini stream holding it), mini FAT, directory,
    // FAT, DIFAT. The FAT has to count its own sectors and those of the DIFAT, so their
    // numbers are found by raising them until everything fits.
    const bool mini = size < MiniStreamCutoff;
    const quint32 miniSectors = mini ? sectorsFor(size, MiniSectorSize) : 0;
    const quint32 dataSectors =
        mini ? sectorsFor(miniSectors * MiniSectorSize, SectorSize) : sectorsFor(size, SectorSize);
    const quint32 miniFatSectors = sectorsFor(miniSectors, IdsPerSector);
    const quint32 fixedSectors = dataSectors + miniFatSectors + 1;
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // Example: a 1 MB stream has 2048 data sectors and fixedSectors 2049. One FAT sector needs
    // ceil(2050 / 128) = 17, and 17 sectors need ceil(2066 / 128) = 17, so the loop stops at 17
    // with no DIFAT.
    for (;;) {
        difatSectors = fatSectors > HeaderDifatSlots
                           ? sectorsFor(fatSectors - HeaderDifatSlots, IdsPerSector - 1)
                           : 0;
        const quint32 needed = sectorsFor(fixedSectors + fatSectors + difatSectors, IdsPerSector);
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }
    const quint32 firstMiniFat = dataSectors;
    const quint32 directory = dataSectors + miniFatSectors;
    const quint32 firstFat = directory + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    BiffBuffer header;
    header.putBytes(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    header.putZeros(16);
    header.putU16(0x003E);
    header.putU16(0x0003);
    header.putU16(0xFFFE);
    header.putU16(9); // 512-byte sectors
    header.putU16(6); // 64-byte mini sectors
    header.putZeros(6);
    header.putU32(0); // directory sector count, unused in version 3
    header.putU32(fatSectors);
    header.putU32(directory);
    header.putU32(0);
    header.putU32(quint32(MiniStreamCutoff));
    header.putU32(miniFatSectors ? firstMiniFat : EndOfChain);
    header.putU32(miniFatSectors);
    header.putU32(difatSectors ? firstDifat : EndOfChain);
    header.putU32(difatSectors);
    // The header lists the first 109 FAT sectors; the rest go into the DIFAT sectors written last.
    for (quint32 i = 0; i < HeaderDifatSlots; ++i)
        header.putU32(i < fatSectors ? firstFat + i : FreeSector);

    BiffBuffer tables;
    if (miniFatSectors) {
        putChain(tables, 0, miniSectors, 0);
        while (tables.size() % SectorSize)
            tables.putU32(FreeSector);
    }

    // The root's start and size describe the mini stream, which exists only for a non-empty stream
    // under the cutoff. An empty stream has no sectors at all.
    const quint32 streamStart = size > 0 ? 0 : EndOfChain;
    putDirectoryEntry(tables, u"Root Entry", 5, 1, mini && size > 0 ? 0 : EndOfChain,
                      quint32(miniSectors * MiniSectorSize));
    putDirectoryEntry(tables, streamName, 2, NoStream, streamStart, quint32(size));
    putDirectoryEntry(tables, {}, 0, NoStream, 0, 0);
    putDirectoryEntry(tables, {}, 0, NoStream, 0, 0);

    // FAT entries follow the sector order: data or mini stream, mini FAT, directory, FAT, DIFAT.
    putChain(tables, 0, dataSectors, 0);
    putChain(tables, firstMiniFat, miniFatSectors, 0);
    putChain(tables, directory, 1, 0);
    putChain(tables, firstFat, fatSectors, FatSector);
    putChain(tables, firstDifat, difatSectors, DifatSector);
    // Pads only the FAT to a whole sector; the mini FAT and the directory before it already fill
    // miniFatSectors + 1 sectors.
    while ((tables.size() - (miniFatSectors + 1) * SectorSize) % SectorSize)
        tables.putU32(FreeSector);

    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < IdsPerSector - 1; ++i) {
            const quint32 fat = HeaderDifatSlots + d * (IdsPerSector - 1) + i;
            tables.putU32(fat < fatSectors ? firstFat + fat : FreeSector);
        }
        tables.putU32(d + 1 < difatSectors ? firstDifat + d + 1 : EndOfChain);
    }

    // Empty views skip the device call. A short write counts as failure and reports the device's
    // error text.
    auto put = [&](QByteArrayView bytes) {
        if (bytes.isEmpty() || device.write(bytes.data(), bytes.size()) == bytes.size())
            return true;
        if (error)
            *error = device.errorString();
        return false;
    };
    if (!put(header.view()))
        return false;
    for (const QByteArrayView &part : parts) {
        if (!put(part))
            return false;
    }
    // Zeros that complete the last data sector; for a mini stream they also fill its unused mini
    // sectors.
    const QByteArray padding(qsizetype(dataSectors) * SectorSize - size, '\0');
    return put(padding) && put(tables.view());
}

} // namespace vorn
