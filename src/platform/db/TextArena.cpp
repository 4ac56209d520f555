#include "TextArena.h"

#include "PodArray.h"
#include "SystemMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

namespace {

// Below this an arena stays in ordinary pages: a huge page is 2 MB and a small column would
// hold most of one empty.
constexpr size_t kHugePagesFrom = size_t(8) << 20;

// An arena that outgrows this moves into an address range of its own, reserved large enough
// that it need not move again: growing is then only asking for pages, where realloc copied the
// text or moved its pages at every doubling (a tenth of a 100,000-product fetch). The range
// is addresses, not memory: only the pages written are taken.
constexpr size_t kOwnRangeFrom = size_t(256) << 10;
constexpr size_t kOwnRange = size_t(256) << 20;

} // namespace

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
      m_prefaulted(std::exchange(other.m_prefaulted, 0)),
      m_mapped(std::exchange(other.m_mapped, 0)),
      m_hugePages(std::exchange(other.m_hugePages, false))
{
}

TextArena &TextArena::operator=(TextArena &&other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_prefaulted, other.m_prefaulted);
    std::swap(m_mapped, other.m_mapped);
    std::swap(m_hugePages, other.m_hugePages);
    return *this;
}

TextArena::~TextArena()
{
    release();
}

void TextArena::release()
{
    if (m_mapped)
        systemmemory::unmap(m_data, m_mapped);
    else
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
    // Past 8 MB the arena's own range asks for huge pages (a small column would hold most of
    // a 2 MB page empty).
    if (m_mapped && !m_hugePages && size_t(to) * sizeof(char16_t) >= kHugePagesFrom) {
        systemmemory::adviseHugePages(m_data, m_mapped);
        m_hugePages = true;
    }
    if (to > from)
        podblock::prefault(m_data + from, size_t(to - from) * sizeof(char16_t));
    m_prefaulted = to;
}

void TextArena::grow(qsizetype needed)
{
    const qsizetype capacity = std::max({needed, m_capacity * 2, qsizetype(256)});
    const size_t bytes = size_t(capacity) * sizeof(char16_t);
    if (bytes >= kOwnRangeFrom) {
        const size_t range = std::max(kOwnRange, 4 * bytes);
        if (void *data = systemmemory::reserve(range)) {
            // The text written so far moves once; its pages are asked for in one call.
            const size_t used = size_t(m_size) * sizeof(char16_t);
            podblock::prefault(data, used);
            if (used)
                std::memcpy(data, m_data, used);
            release();
            m_data = static_cast<char16_t *>(data);
            m_capacity = qsizetype(range / sizeof(char16_t));
            m_prefaulted = m_size;
            m_mapped = range;
            m_hugePages = false;
            return;
        }
        // Without a range of its own the arena stays on the heap.
    }
    if (m_mapped) {
        // Past its own range, and the system refused a larger one.
        throw std::bad_alloc();
    }
    void *data = std::realloc(m_data, bytes);
    if (!data)
        throw std::bad_alloc();
    if (bytes >= kHugePagesFrom)
        systemmemory::adviseHugePages(data, bytes);
    m_data = static_cast<char16_t *>(data);
    m_capacity = capacity;
}

} // namespace vorn
