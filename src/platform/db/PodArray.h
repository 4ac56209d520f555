#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vorn {

namespace podblock {
void *grow(void *data, size_t bytes); // realloc, throwing when there is no memory
// Asks the system for the pages of a range about to be written, in one call: on a virtual
// machine a page fault can cost ten microseconds, much of it the trap itself. Does nothing for
// a small range or where the system cannot.
void prefault(void *begin, size_t bytes);
} // namespace podblock

// A growable array of plain values. Unlike a std::vector it grows with realloc, which extends
// a block in place when it can instead of always copying it into a fresh one, and it asks for
// the pages of the values it fills ahead in one call (a fetch fills thousands of rows at a
// time). The blocks come from malloc's heap, so a fetch reuses the memory a sort just freed.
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
    ~PodArray() { std::free(m_data); }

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
    // at least doubles, so a long fetch copies each value a few times at most.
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
        m_data = static_cast<T *>(podblock::grow(m_data, size_t(n) * sizeof(T)));
        m_capacity = n;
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
