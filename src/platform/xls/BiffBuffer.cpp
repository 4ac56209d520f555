/*
 * The buffer's out-of-line writers: doubles, raw bytes, records whose length is patched in
 * afterwards, and BIFF8 strings that pick one- or two-byte characters. Every write goes through
 * grow, which advances m_size and returns the spot to fill.
 */
#include "BiffBuffer.h"

#include <algorithm>

namespace vorn {

void BiffBuffer::reserveFor(qsizetype n)
{
    // QByteArray::resize leaves new bytes uninitialised, so pages past the end of what is
    // written are never touched and cost no resident memory.
    const qsizetype wanted = std::max({m_size + n, m_data.size() * 2, qsizetype(4096)});
    m_data.resize(wanted);
}

void BiffBuffer::putF64(double v)
{
    quint64 bits;
    // memcpy copies the IEEE bit pattern without type punning.
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, grow(8));
}

void BiffBuffer::putBytes(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::memcpy(grow(bytes.size()), bytes.data(), size_t(bytes.size()));
}

qsizetype BiffBuffer::beginRecord(quint16 type)
{
    // Returns where the 4-byte header starts; the length is written as 0 here and replaced by
    // endRecord.
    const qsizetype start = m_size;
    putU16(type);
    putU16(0);
    return start;
}

void BiffBuffer::endRecord(qsizetype start)
{
    // The body length leaves out the type and length fields: a header at 100 with m_size at 110
    // gives 6.
    patchU16(start + 2, quint16(m_size - start - 4));
}

bool BiffBuffer::fitsInOneByte(QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    // ORing every code unit gives a result below 0x100 only if each unit is below it; empty text
    // counts as fitting.
    char16_t any = 0;
    for (; p != end; ++p)
        any |= *p;
    return any < 0x100;
}

void BiffBuffer::putChars(QStringView text, bool oneByte)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    if (oneByte) {
        char *dst = grow(n);
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = char(src[i]);
    } else if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(grow(n * 2), src, size_t(n) * 2);
    } else {
        char *dst = grow(n * 2);
        for (qsizetype i = 0; i < n; ++i)
            qToLittleEndian(quint16(src[i]), dst + 2 * i);
    }
}

void BiffBuffer::putUnicodeString(QStringView text)
{
    const bool oneByte = fitsInOneByte(text);
    // The length counts UTF-16 code units, not bytes; the flag byte, 0 or 1, tells readers which
    // width follows.
    putU16(quint16(text.size()));
    putU8(oneByte ? 0 : 1);
    putChars(text, oneByte);
}

void BiffBuffer::putShortUnicodeString(QStringView text)
{
    const bool oneByte = fitsInOneByte(text);
    putU8(quint8(text.size()));
    putU8(oneByte ? 0 : 1);
    putChars(text, oneByte);
}

} // namespace vorn
