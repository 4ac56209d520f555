#include "SystemMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#define VORN_HAVE_MMAN 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vorn::systemmemory {

#ifdef VORN_HAVE_MMAN

namespace {

std::size_t pageSize()
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// madvise for the whole pages inside a range (the pages at its ends may hold other blocks).
[[maybe_unused]] void adviseWholePages(void *begin, std::size_t bytes, int advice)
{
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize() - 1) & ~std::uintptr_t(pageSize() - 1);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(pageSize() - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, advice);
}

} // namespace

void *reserve(std::size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void *map(std::size_t bytes)
{
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void *remap(void *data, std::size_t oldBytes, std::size_t newBytes)
{
#ifdef MREMAP_MAYMOVE
    void *p = mremap(data, oldBytes, newBytes, MREMAP_MAYMOVE);
    return p == MAP_FAILED ? nullptr : p;
#else
    void *p = map(newBytes);
    if (p) {
        std::memcpy(p, data, oldBytes < newBytes ? oldBytes : newBytes);
        unmap(data, oldBytes);
    }
    return p;
#endif
}

void unmap(void *data, std::size_t bytes)
{
    if (data)
        munmap(data, bytes);
}

void prefault(void *begin, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes >= 2 * pageSize())
        adviseWholePages(begin, bytes, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void adviseHugePages(void *begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    adviseWholePages(begin, bytes, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

#else // the plain fallback: the heap, no reserved ranges, no advice

void *reserve(std::size_t)
{
    return nullptr;
}

void *map(std::size_t bytes)
{
    return std::calloc(1, bytes);
}

void *remap(void *data, std::size_t, std::size_t newBytes)
{
    return std::realloc(data, newBytes);
}

void unmap(void *data, std::size_t)
{
    std::free(data);
}

void prefault(void *, std::size_t) {}

void adviseHugePages(void *, std::size_t) {}

#endif

} // namespace vorn::systemmemory
