// The one door to the system's memory calls: whatever lies behind it (page mappings here,
// the heap where the system has none), what is written stays through growing and a reserved
// range takes writes across its whole length.
#include "platform/db/SystemMemory.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace vorn;

TEST(SystemMemory, MappedPagesKeepTheirBytesThroughGrowing)
{
    struct Case
    {
        std::size_t from, to;
    };
    // Within a page, across pages, and across many pages (where a mapping must move).
    for (const Case c : {Case{100, 3000}, Case{5000, 70000}, Case{1 << 20, 9 << 20}}) {
        SCOPED_TRACE(c.to);
        auto *data = static_cast<unsigned char *>(systemmemory::map(c.from));
        ASSERT_NE(data, nullptr);
        for (std::size_t i = 0; i < c.from; ++i) {
            ASSERT_EQ(data[i], 0) << "fresh pages are zero";
            data[i] = static_cast<unsigned char>(i * 7);
        }
        auto *grown = static_cast<unsigned char *>(systemmemory::remap(data, c.from, c.to));
        ASSERT_NE(grown, nullptr);
        for (std::size_t i = 0; i < c.from; ++i)
            ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7)) << i;
        systemmemory::prefault(grown + c.from, c.to - c.from);
        std::memset(grown + c.from, 0xAB, c.to - c.from);
        EXPECT_EQ(grown[c.to - 1], 0xAB);
        systemmemory::unmap(grown, c.to);
    }
}

TEST(SystemMemory, AReservedRangeTakesWritesAtBothEndsOrIsRefused)
{
    const std::size_t bytes = std::size_t(256) << 20;
    auto *range = static_cast<unsigned char *>(systemmemory::reserve(bytes));
    if (!range)
        GTEST_SKIP() << "this system reserves no address ranges; the arena stays on the heap";
    systemmemory::adviseHugePages(range, bytes);
    range[0] = 1;
    range[bytes - 1] = 2;
    EXPECT_EQ(range[0] + range[bytes - 1], 3);
    systemmemory::unmap(range, bytes);
}
