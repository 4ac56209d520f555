#include "PodArray.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace vorn::podblock {

namespace {

// Smaller blocks come from malloc, whose quick lists serve one-row results best.
constexpr size_t kMappedFrom = size_t(64) << 10;

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

bool isMapped(size_t bytes)
{
    return bytes >= kMappedFrom;
}

} // namespace

void *grow(void *data, size_t oldBytes, size_t &bytes)
{
    if (!isMapped(bytes)) {
        void *grown = std::realloc(data, bytes);
        if (!grown)
            throw std::bad_alloc();
        return grown;
    }
    bytes = (bytes + pageSize() - 1) & ~(pageSize() - 1);
    if (data && isMapped(oldBytes)) {
        void *moved = mremap(data, oldBytes, bytes, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        return moved;
    }
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    if (data) {
        std::memcpy(mapped, data, oldBytes);
        std::free(data);
    }
    return mapped;
}

void prefault(void *begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < 2 * pageSize())
        return;
    const auto first = reinterpret_cast<quintptr>(begin) & ~quintptr(pageSize() - 1);
    const auto end =
        (reinterpret_cast<quintptr>(begin) + bytes + pageSize() - 1) & ~quintptr(pageSize() - 1);
    madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

void release(void *data, size_t bytes)
{
    if (!data)
        return;
    if (isMapped(bytes))
        munmap(data, bytes);
    else
        std::free(data);
}

} // namespace vorn::podblock
