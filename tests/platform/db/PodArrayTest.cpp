// The store's column arrays: values survive every way a block grows (small steps, one row at a
// time, one large step past malloc's own mapping threshold), copies, moves and removals, and
// new slots always hold the fill value.
#include "platform/db/PodArray.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

template <typename T> T valueAt(qsizetype i)
{
    return T(i * 7 + 3);
}

template <typename T> void expectValues(const PodArray<T> &a, qsizetype n, qsizetype skip = -1)
{
    ASSERT_EQ(a.size(), n);
    for (qsizetype i = 0, v = 0; i < n; ++i, ++v) {
        if (v == skip)
            ++v;
        ASSERT_EQ(a[i], valueAt<T>(v)) << i;
    }
}

template <typename T> void growInSteps(qsizetype step, qsizetype total)
{
    SCOPED_TRACE(testing::Message() << sizeof(T) << "-byte values, steps of " << step);
    PodArray<T> a;
    for (qsizetype n = 0; n < total;) {
        const qsizetype next = std::min(total, n + step);
        a.resize(next, T(0));
        for (qsizetype i = n; i < next; ++i) {
            ASSERT_EQ(a[i], T(0)) << "a new slot holds the fill";
            a[i] = valueAt<T>(i);
        }
        n = next;
    }
    expectValues(a, total);
    EXPECT_GE(a.capacity(), total);

    PodArray<T> copy(a);
    expectValues(copy, total);
    PodArray<T> small;
    small.resize(3, T(1));
    small = a; // a small block takes a large one's values
    expectValues(small, total);
    PodArray<T> large(a);
    PodArray<T> three;
    three.resize(3, T(0));
    for (qsizetype i = 0; i < 3; ++i)
        three[i] = valueAt<T>(i);
    large = three; // and a large block a small one's
    expectValues(large, 3);
    PodArray<T> moved(std::move(copy));
    expectValues(moved, total);
    EXPECT_EQ(copy.size(), 0);
    copy.resize(2, T(5));
    EXPECT_EQ(copy[1], T(5)) << "usable after the move";

    // Removing the first, a middle and the last value.
    moved.erase(0);
    for (qsizetype i = 0; i < moved.size(); ++i)
        ASSERT_EQ(moved[i], valueAt<T>(i + 1));
    PodArray<T> middle(a);
    middle.erase(total / 2);
    expectValues(middle, total - 1, total / 2);
    PodArray<T> last(a);
    last.erase(total - 1);
    expectValues(last, total - 1);

    // Shrunk and grown again, the slots come back holding the fill.
    last.resize(10, T(0));
    last.resize(20, T(9));
    for (qsizetype i = 10; i < 20; ++i)
        EXPECT_EQ(last[i], T(9));
}

TEST(PodArray, ValuesSurviveEveryKindOfGrowth)
{
    // Row steps as a fetch takes them (64 rows up to 4,096 at a time), one row at a time, and
    // one large step straight past the size malloc maps on its own.
    growInSteps<quint8>(64, 300000);
    growInSteps<quint32>(4096, 120000);
    growInSteps<qint64>(1, 20000);
    growInSteps<double>(100000, 250000);
    growInSteps<qint64>(7, 5); // a block of a few values
}

TEST(PodArray, ReserveKeepsValuesAndMakesRoomWithoutFilling)
{
    PodArray<qint64> a;
    a.resize(5, 42);
    a.reserve(200000); // past malloc's mapping threshold
    EXPECT_EQ(a.size(), 5);
    EXPECT_GE(a.capacity(), 200000);
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], 42);
    a.reserve(10); // never shrinks
    EXPECT_GE(a.capacity(), 200000);
    a.resize(200000, -1);
    EXPECT_EQ(a[4], 42);
    EXPECT_EQ(a[199999], -1);
}

} // namespace
