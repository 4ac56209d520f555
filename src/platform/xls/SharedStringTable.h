#pragma once

#include "BiffBuffer.h"
#include "BiffRecords.h"

#include <QStringView>

#include <vector>

namespace vorn {

// The workbook's shared string table (SST): every distinct text is stored once and cells
// refer to it by index. Strings are encoded into the SST and CONTINUE records as they
// arrive, so saving only copies finished bytes. Lookups take a QStringView, so a caller can
// pass text straight out of its own storage without building a QString per cell.
class SharedStringTable
{
public:
    // Excel's limit for the text of one cell.
    static constexpr qsizetype MaxLength = 32767;

    SharedStringTable();

    // Index of text, adding it on first sight. Each call is one cell that refers to the
    // table. text is not empty and at most MaxLength characters.
    quint32 add(QStringView text);

    quint32 uniqueCount() const { return quint32(m_starts.size() - 1); }
    quint32 referenceCount() const { return m_references; }
    QStringView string(quint32 index) const;
    // Widest line of the text in character cells, East Asian characters counting two.
    int displayWidth(quint32 index) const { return m_widths[index]; }

    // Appends SST, its CONTINUE records and EXTSST; out's current size is taken as the
    // position of the SST in the workbook stream, which EXTSST records absolutely.
    void writeTo(BiffBuffer &out) const;

private:
    struct Slot
    {
        quint32 hash = 0;
        quint32 indexPlusOne = 0; // 0: empty
    };
    // Where every eighth string starts, for EXTSST: relative to the first SST record, and
    // relative to the record holding the string (header included).
    struct Mark
    {
        quint32 position;
        quint16 offsetInRecord;
    };

    void encode(QStringView text, quint32 index);
    void startContinue();
    void rehash();
    qsizetype recordRoom() const
    {
        return 4 + biff::MaxRecordData - (m_records.size() - m_recordStart);
    }

    std::vector<char16_t> m_arena;
    std::vector<quint32> m_starts{0}; // string i is [m_starts[i], m_starts[i + 1])
    std::vector<quint8> m_widths;
    std::vector<Slot> m_slots;
    std::vector<Mark> m_marks;
    BiffBuffer m_records;
    qsizetype m_recordStart = 0;
    quint32 m_references = 0;
};

} // namespace vorn
