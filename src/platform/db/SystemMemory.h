#pragma once

#include <cstddef>

// Every call to the operating system's memory (page mappings and advice) of the row stores
// and the fetch. Where the system has none of them (no POSIX memory mapping), mapping falls back to
// the heap, a reserved range is refused (its callers then stay on the heap) and advice does
// nothing, so everything above builds with standard C++ alone.
namespace vorn::systemmemory {

// A range of `bytes` addresses of which only the pages written are taken; null where the
// system refuses one or has no such thing.
void *reserve(std::size_t bytes);
// `bytes` of fresh zeroed pages, null when there is no memory.
void *map(std::size_t bytes);
// The pages of `data` grown to `newBytes`, moved where they must be; null when there is no
// memory (then `data` is still held).
void *remap(void *data, std::size_t oldBytes, std::size_t newBytes);
// Gives back what reserve, map or remap returned.
void unmap(void *data, std::size_t bytes);

// Asks for the pages of a range about to be written, in one call: on a virtual machine a
// page fault can cost ten microseconds, much of it the trap itself. Does nothing for a small
// range or where the system cannot.
void prefault(void *begin, std::size_t bytes);
// Asks for huge pages over the whole pages of a range.
void adviseHugePages(void *begin, std::size_t bytes);

} // namespace vorn::systemmemory
