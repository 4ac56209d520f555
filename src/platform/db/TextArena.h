#pragma once

#include <QStringView>
#include <QtGlobal>

namespace vorn {

// The text of one column: UTF-16 code units end to end. It grows by doubling without filling
// the new room, so a fetch decodes each value straight into place, and a large arena asks the
// kernel for huge pages: a fetch of 100,000 products writes tens of megabytes of fresh text,
// and faulting it in 4 KB pages took as long as decoding it.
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
    char16_t *data() { return m_data; }
    QStringView view(qsizetype start, qsizetype length) const
    {
        return QStringView(m_data + start, length);
    }

    // Room for `count` more code units at the end; `commit` then keeps the first n written.
    char16_t *room(qsizetype count)
    {
        if (m_capacity - m_size < count)
            grow(m_size + count);
        return m_data + m_size;
    }
    void commit(qsizetype n) { m_size += n; }
    void append(QStringView text);

private:
    void grow(qsizetype needed);

    char16_t *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace vorn
