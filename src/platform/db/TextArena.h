#pragma once

#include <QStringView>
#include <QtGlobal>

namespace vorn {

// The text of one column: UTF-16 code units end to end, in one block of the heap. It grows by
// doubling (realloc) without filling the new room, so a fetch decodes each value straight
// into place.
class TextArena
{
public:
    TextArena() = default;
    TextArena(const TextArena &other);
    TextArena &operator=(const TextArena &other);
    TextArena(TextArena &&other) noexcept;
    TextArena &operator=(TextArena &&other) noexcept;
    ~TextArena();

    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    // The memory the arena takes: its block.
    size_t bytesHeld() const { return size_t(m_capacity) * sizeof(char16_t); }
    char16_t *data() { return m_data; }
    const char16_t *data() const { return m_data; }
    QStringView view(qsizetype start, qsizetype length) const
    {
        return QStringView(m_data + start, length);
    }

    // Values stored with their length in front (one code unit below 0x8000, else two, the
    // first with its top bit set), so a cell only needs to know where its value starts.
    qsizetype appendValue(QStringView text); // returns where the value starts
    QStringView value(qsizetype start) const
    {
        const char16_t *p = m_data + start;
        if (p[0] < 0x8000)
            return QStringView(p + 1, p[0]);
        return QStringView(p + 2, (qsizetype(p[0] & 0x7FFF) << 16) | p[1]);
    }
    // Overwrites the value at start when the text fits in its place; false when it does not.
    bool replaceValue(qsizetype start, QStringView text);
    static qsizetype lengthUnits(qsizetype length) { return length < 0x8000 ? 1 : 2; }
    // The long form (units 2) holds any length; the short form only lengths below 0x8000.
    static void writeLength(char16_t *at, qsizetype length, qsizetype units)
    {
        if (units == 1) {
            at[0] = char16_t(length);
        } else {
            at[0] = char16_t(0x8000 | (length >> 16));
            at[1] = char16_t(length & 0xFFFF);
        }
    }

    // Room for `count` more code units at the end; `commit` then keeps the first n written.
    char16_t *room(qsizetype count)
    {
        if (m_prefaulted - m_size < count)
            makeRoom(m_size + count);
        return m_data + m_size;
    }
    void commit(qsizetype n) { m_size += n; }
    void append(QStringView text);

private:
    void makeRoom(qsizetype needed);
    void grow(qsizetype needed);
    // Appends the text after `front` code units left for its length; returns where they start.
    qsizetype place(QStringView text, qsizetype front);

    void release();

    char16_t *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    // The pages up to here were asked for ahead of writing (never past the capacity).
    qsizetype m_prefaulted = 0;
};

} // namespace vorn
