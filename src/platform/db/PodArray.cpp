/*
 * Out-of-line helpers for PodArray: realloc growth that throws std::bad_alloc, leaving the old
 * block intact, and page prefaulting through systemmemory.
 */
#include "PodArray.h"

#include "SystemMemory.h"

#include <cstdlib>

namespace vorn::podblock {

void *grow(void *data, size_t bytes)
{
    void *grown = std::realloc(data, bytes);
    if (!grown)
        throw std::bad_alloc();
    return grown;
}

void prefault(void *begin, size_t bytes)
{
    systemmemory::prefault(begin, bytes);
}

} // namespace vorn::podblock
