// The one door to the system's memory calls: asking for the pages of a range ahead of writing
// leaves every byte in it and around it as it was, wherever the range starts and ends.
#include "platform/db/SystemMemory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace vorn;

TEST(SystemMemory, PrefaultLeavesTheBytesInAndAroundTheRange)
{
    struct Case
    {
        std::size_t offset, bytes;
    };
    // Smaller than two pages (nothing asked), unaligned at both ends, many pages.
    const Case cases[] = {{0, 100}, {13, 5000}, {4095, 3 * 4096 + 7}, {1, (1 << 20) + 3}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<unsigned char> block(c.offset + c.bytes + 8192);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<unsigned char>(i * 7 + 1);
        systemmemory::prefault(block.data() + c.offset, c.bytes);
        for (std::size_t i = 0; i < block.size(); ++i)
            ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    }
}
