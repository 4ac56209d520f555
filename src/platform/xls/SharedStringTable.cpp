#include "SharedStringTable.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// A multiply-xorshift hash over four UTF-16 units at a time: cell texts are short and
// looked up once per cell, so this is in the export's hot path.
quint32 hashText(QStringView text)
{
    constexpr quint64 k = 0x9E3779B97F4A7C15ull;
    const char *p = reinterpret_cast<const char *>(text.utf16());
    qsizetype bytes = text.size() * 2;
    quint64 h = k ^ quint64(bytes);
    while (bytes >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        p += 8;
        bytes -= 8;
    }
    if (bytes > 0) {
        quint64 w = 0;
        std::memcpy(&w, p, size_t(bytes));
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    }
    h ^= h >> 32;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return quint32(h ^ (h >> 32));
}

int widthOf(QStringView text)
{
    int widest = 0;
    int line = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\n') {
            widest = std::max(widest, line);
            line = 0;
        } else {
            line += c >= 0x1100 ? 2 : 1;
        }
    }
    return std::min(std::max(widest, line), 255);
}

} // namespace

SharedStringTable::SharedStringTable()
{
    m_slots.resize(1024);
    m_recordStart = m_records.beginRecord(biff::Sst);
    m_records.putU32(0); // total references, filled in by writeTo
    m_records.putU32(0); // distinct strings, likewise
}

quint32 SharedStringTable::add(QStringView text)
{
    ++m_references;
    const quint32 hash = hashText(text);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    for (; m_slots[i].indexPlusOne != 0; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.hash == hash && string(slot.indexPlusOne - 1) == text)
            return slot.indexPlusOne - 1;
    }
    const quint32 index = uniqueCount();
    m_slots[i] = Slot{hash, index + 1};
    m_arena.insert(m_arena.end(), text.utf16(), text.utf16() + text.size());
    m_starts.push_back(quint32(m_arena.size()));
    m_widths.push_back(quint8(widthOf(text)));
    encode(text, index);
    if (size_t(index + 1) * 2 > m_slots.size())
        rehash();
    return index;
}

QStringView SharedStringTable::string(quint32 index) const
{
    const quint32 start = m_starts[index];
    return QStringView(m_arena.data() + start, qsizetype(m_starts[index + 1] - start));
}

void SharedStringTable::rehash()
{
    std::vector<Slot> grown(m_slots.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_slots) {
        if (slot.indexPlusOne == 0)
            continue;
        size_t i = slot.hash & mask;
        while (grown[i].indexPlusOne != 0)
            i = (i + 1) & mask;
        grown[i] = slot;
    }
    m_slots.swap(grown);
}

void SharedStringTable::startContinue()
{
    m_records.endRecord(m_recordStart);
    m_recordStart = m_records.beginRecord(biff::Continue);
}

void SharedStringTable::encode(QStringView text, quint32 index)
{
    const bool oneByte = BiffBuffer::fitsInOneByte(text);
    const qsizetype charBytes = oneByte ? 1 : 2;
    const quint8 flags = oneByte ? 0 : 1;

    // The length and flags of a string may not be split from its first character.
    if (recordRoom() < 3 + charBytes)
        startContinue();
    if (index % 8 == 0)
        m_marks.push_back(
            Mark{quint32(m_records.size()), quint16(m_records.size() - m_recordStart)});
    m_records.putU16(quint16(text.size()));
    m_records.putU8(flags);

    QStringView rest = text;
    for (;;) {
        const qsizetype fit = std::min(rest.size(), recordRoom() / charBytes);
        m_records.putChars(rest.first(fit), oneByte);
        rest = rest.sliced(fit);
        if (rest.isEmpty())
            break;
        // A string that goes on in a CONTINUE record repeats its flags byte there.
        startContinue();
        m_records.putU8(flags);
    }
}

void SharedStringTable::writeTo(BiffBuffer &out) const
{
    const qsizetype base = out.size();
    out.putBytes(m_records.view());
    out.patchU16(base + m_recordStart + 2, quint16(m_records.size() - m_recordStart - 4));
    out.patchU32(base + 4, m_references);
    out.patchU32(base + 8, uniqueCount());

    // Excel's own choice: about 128 portions at most, each a multiple of eight strings.
    // Past the record's size limit the index simply ends early; it is only a lookup aid.
    const quint32 unique = uniqueCount();
    const quint32 perPortion =
        std::min<quint32>(65528, 8 * std::max<quint32>(1, (unique + 1023) / 1024));
    const quint32 maxPortions = (biff::MaxRecordData - 2) / 8;
    const qsizetype rec = out.beginRecord(biff::ExtSst);
    out.putU16(quint16(perPortion));
    for (quint32 first = 0, n = 0; first < unique && n < maxPortions; first += perPortion, ++n) {
        const Mark &mark = m_marks[first / 8];
        out.putU32(quint32(base) + mark.position);
        out.putU16(mark.offsetInRecord);
        out.putU16(0);
    }
    out.endRecord(rec);
}

} // namespace vorn
