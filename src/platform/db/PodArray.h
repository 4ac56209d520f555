#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vorn {

// The blocks of the arrays below: a large one is a mapping of its own that grows with mremap,
// so the system moves its pages instead of copying them, and the part already written is
// neither copied nor faulted in again. glibc's realloc copied such blocks as often as not
// (when they lay in its heap), touching every page anew at every step.
namespace podblock {
void *grow(void *data, size_t oldBytes, size_t &bytes); // bytes may be rounded up
void release(void *data, size_t bytes);
// Asks the system for the pages of a range about to be written, in one call: on a virtual
// machine a page fault can cost ten microseconds, much of it the trap itself. Does nothing for
// a small range or where the system cannot.
void prefault(void *begin, size_t bytes);
} // namespace podblock

// A growable array of plain values on such blocks.
template <typename T> class PodArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodArray() = default;
    PodArray(const PodArray &other) { assign(other); }
    PodArray &operator=(const PodArray &other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }
    PodArray(PodArray &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    PodArray &operator=(PodArray &&other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~PodArray() { podblock::release(m_data, size_t(m_capacity) * sizeof(T)); }

    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](qsizetype i) { return m_data[i]; }
    const T &operator[](qsizetype i) const { return m_data[i]; }

    // Room for n values in all; the block is made exactly that large.
    void reserve(qsizetype n)
    {
        if (n > m_capacity)
            reallocate(n);
    }
    // Grows to n values, the new ones set to fill (or shrinks, keeping the block). The block
    // at least doubles: the room past n is never written, so a mapped block holds no memory
    // for it, and each step of growth is a system call.
    void resize(qsizetype n, T fill)
    {
        if (n > m_capacity)
            reallocate(std::max(n, 2 * m_capacity));
        if (n > m_size)
            podblock::prefault(m_data + m_size, size_t(n - m_size) * sizeof(T));
        for (qsizetype i = m_size; i < n; ++i)
            m_data[i] = fill;
        m_size = n;
    }
    void erase(qsizetype at)
    {
        std::memmove(m_data + at, m_data + at + 1, size_t(m_size - at - 1) * sizeof(T));
        --m_size;
    }

private:
    void reallocate(qsizetype n)
    {
        size_t bytes = size_t(n) * sizeof(T);
        m_data = static_cast<T *>(podblock::grow(m_data, size_t(m_capacity) * sizeof(T), bytes));
        m_capacity = qsizetype(bytes / sizeof(T));
    }
    void assign(const PodArray &other)
    {
        m_size = 0;
        reserve(other.m_size);
        if (other.m_size)
            std::memcpy(m_data, other.m_data, size_t(other.m_size) * sizeof(T));
        m_size = other.m_size;
    }

    T *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

} // namespace vorn
