#include "SystemMemory.h"

#include <cstdint>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#define VORN_HAVE_MMAN 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vorn::systemmemory {

#if defined(VORN_HAVE_MMAN) && defined(MADV_POPULATE_WRITE)

namespace {

std::size_t pageSize()
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return page;
}

} // namespace

void prefault(void *begin, std::size_t bytes)
{
    if (bytes < 2 * pageSize())
        return;
    // Only the whole pages inside the range: the pages at its ends may hold other blocks.
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageSize() - 1) & ~std::uintptr_t(pageSize() - 1);
    const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(pageSize() - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
}

#else // no advice: the pages are faulted in as they are written

void prefault(void *, std::size_t) {}

#endif

} // namespace vorn::systemmemory
