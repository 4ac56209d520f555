#include "TextArena.h"

#include "PodArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

TextArena::TextArena(const TextArena &other)
{
    append(QStringView(other.m_data, other.m_size));
}

TextArena &TextArena::operator=(const TextArena &other)
{
    if (this != &other) {
        m_size = 0;
        append(QStringView(other.m_data, other.m_size));
    }
    return *this;
}

TextArena::TextArena(TextArena &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_prefaulted(std::exchange(other.m_prefaulted, 0))
{
}

TextArena &TextArena::operator=(TextArena &&other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_prefaulted, other.m_prefaulted);
    return *this;
}

TextArena::~TextArena()
{
    release();
}

void TextArena::release()
{
    std::free(m_data);
}

void TextArena::append(QStringView text)
{
    place(text, 0);
}

qsizetype TextArena::appendValue(QStringView text)
{
    const qsizetype units = lengthUnits(text.size());
    const qsizetype start = place(text, units);
    writeLength(m_data + start, text.size(), units);
    return start;
}

qsizetype TextArena::place(QStringView text, qsizetype front)
{
    const qsizetype start = m_size;
    const qsizetype n = text.size();
    // The text may lie in this arena (a row copied within its store): growing would move it.
    const auto *from = reinterpret_cast<const char16_t *>(text.utf16());
    const bool inside = n > 0 && from >= m_data && from < m_data + m_size;
    const qsizetype offset = inside ? from - m_data : 0;
    char16_t *to = room(front + n);
    if (inside)
        from = m_data + offset;
    if (n > 0)
        std::memmove(to + front, from, size_t(n) * sizeof(char16_t));
    commit(front + n);
    return start;
}

bool TextArena::replaceValue(qsizetype start, QStringView text)
{
    const QStringView old = value(start);
    if (text.size() > old.size())
        return false;
    // The length keeps the form it was stored in, so the text stays where it was.
    char16_t *at = m_data + start;
    const qsizetype units = at[0] < 0x8000 ? 1 : 2;
    writeLength(at, text.size(), units);
    std::memmove(at + units, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    return true;
}

void TextArena::makeRoom(qsizetype needed)
{
    // Text is written front to back: its pages are asked for a stretch at a time, so a fetch
    // takes one system call per 32 KB instead of a page fault per 4 KB. At most one stretch
    // is held ahead of the text.
    constexpr qsizetype kStretch = (32 << 10) / sizeof(char16_t);
    if (m_capacity < needed)
        grow(needed);
    const qsizetype from = std::max(m_prefaulted, m_size);
    const qsizetype to = std::min(m_capacity, std::max(needed, from + kStretch));
    if (to > from)
        podblock::prefault(m_data + from, size_t(to - from) * sizeof(char16_t));
    m_prefaulted = to;
}

void TextArena::grow(qsizetype needed)
{
    const qsizetype capacity = std::max({needed, m_capacity * 2, qsizetype(256)});
    void *data = std::realloc(m_data, size_t(capacity) * sizeof(char16_t));
    if (!data)
        throw std::bad_alloc();
    m_data = static_cast<char16_t *>(data);
    m_capacity = capacity;
}

} // namespace vorn
