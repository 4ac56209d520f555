#include "PodArray.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace vorn::podblock {

namespace {

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

} // namespace

void *grow(void *data, size_t bytes)
{
    void *grown = std::realloc(data, bytes);
    if (!grown)
        throw std::bad_alloc();
    return grown;
}

void adviseWholePages(void *begin, size_t bytes, int advice)
{
    const auto first =
        (reinterpret_cast<quintptr>(begin) + pageSize() - 1) & ~quintptr(pageSize() - 1);
    const auto end = (reinterpret_cast<quintptr>(begin) + bytes) & ~quintptr(pageSize() - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, advice);
}

void prefault(void *begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes >= 2 * pageSize())
        adviseWholePages(begin, bytes, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

} // namespace vorn::podblock
