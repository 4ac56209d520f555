#pragma once

#include <cstddef>

// Every call to the operating system's memory of the row stores and the fetch. Where the
// system has no such call (no POSIX memory advice) it does nothing, so everything above builds
// with standard C++ alone.
namespace vorn::systemmemory {

// Asks for the pages of a range about to be written, in one call: on a virtual machine a
// page fault can cost ten microseconds, much of it the trap itself. Does nothing for a small
// range or where the system cannot; the bytes of the range and around it stay as they are.
void prefault(void *begin, std::size_t bytes);

} // namespace vorn::systemmemory
