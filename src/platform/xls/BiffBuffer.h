#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <QtEndian>

#include <cstring>

namespace vorn {

// Little-endian byte sink for BIFF records. A large export appends millions of small cell
// records, so the storage grows geometrically and every put is a store into space that is
// already reserved; nothing is initialised that is not written.
class BiffBuffer
{
public:
    qsizetype size() const { return m_size; }
    const char *data() const { return m_data.constData(); }
    QByteArrayView view() const { return QByteArrayView(m_data.constData(), m_size); }

    // Returns room for n more bytes at the end; the caller fills all of them.
    char *grow(qsizetype n)
    {
        if (m_size + n > m_data.size())
            reserveFor(n);
        char *at = m_data.data() + m_size;
        m_size += n;
        return at;
    }

    // Drops the last n bytes, to be written again.
    void shrink(qsizetype n) { m_size -= n; }

    void putU8(quint8 v) { *grow(1) = char(v); }
    void putU16(quint16 v) { qToLittleEndian(v, grow(2)); }
    void putU32(quint32 v) { qToLittleEndian(v, grow(4)); }
    void putF64(double v);
    void putBytes(QByteArrayView bytes);
    void putZeros(qsizetype n) { std::memset(grow(n), 0, size_t(n)); }

    void patchU16(qsizetype at, quint16 v) { qToLittleEndian(v, m_data.data() + at); }
    void patchU32(qsizetype at, quint32 v) { qToLittleEndian(v, m_data.data() + at); }

    // A record whose body is written with the put functions between the two calls.
    qsizetype beginRecord(quint16 type);
    void endRecord(qsizetype start);
    // A record whose body is one 16-bit value.
    void putRecord16(quint16 type, quint16 value)
    {
        const qsizetype r = beginRecord(type);
        putU16(value);
        endRecord(r);
    }

    // UTF-16 text as BIFF8 stores it: one byte per character when every character is
    // below U+0100, otherwise UTF-16LE; flags says which.
    static bool fitsInOneByte(QStringView text);
    void putChars(QStringView text, bool oneByte);
    // XLUnicodeString (16-bit length) and ShortXLUnicodeString (8-bit length).
    void putUnicodeString(QStringView text);
    void putShortUnicodeString(QStringView text);

private:
    void reserveFor(qsizetype n);

    QByteArray m_data;
    qsizetype m_size = 0;
};

} // namespace vorn
