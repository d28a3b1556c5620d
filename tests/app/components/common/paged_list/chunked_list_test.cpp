/*
 * Checks that copies of a ChunkedList can share storage without one copy's changes showing in
 * another, and that comparing two lists reads little of what they share. Lists are built from
 * ranges of numbers, then copied, grown and cut. Results are judged by the values read back, by
 * the addresses of elements and by a static count of element comparisons, which has to be zeroed
 * before each measurement.
 */
#include "app/components/common/paged_list/chunked_list.h"

#include <gtest/gtest.h>
#include <vector>

namespace orvat {
namespace {

// An element that counts how often it is compared.
struct Counted
{
    int value = 0;
    // Static because the comparisons happen inside the list, on elements the test does not hold;
    // zero it right before the call to be measured.
    static inline int compares = 0;

    bool operator==(const Counted &other) const
    {
        ++compares;
        return value == other.value;
    }
};

using List = ChunkedList<Counted>;

List listOf(int from, int to)
{
    List list;
    for (int v = from; v < to; ++v)
        list.push_back({v});
    return list;
}

std::vector<int> valuesOf(const List &list)
{
    std::vector<int> out;
    for (const Counted &c : list)
        out.push_back(c.value);
    return out;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int v = from; v < to; ++v)
        out.push_back(v);
    return out;
}

TEST(ChunkedList, CopiesThatGrowApartKeepTheirOwnElements)
{
    // Sizes on, before and past a chunk's end, so the shared chunk is full,
    // partly filled, or the next one.
    for (const int size : {0, 1, 63, 64, 65, 130}) {
        SCOPED_TRACE(size);
        const List base = listOf(0, size);
        List a = base;
        List b = base;
        a.push_back({1000});
        b.push_back({2000});
        b.push_back({2001});
        // Cut from a copy that has already grown: for size 130 it keeps 65 of 131 elements, so its
        // 3000 lands at index 65, where `a` still holds 65.
        List cut = a;
        cut.truncate(std::size_t(size / 2));
        cut.push_back({3000});

        std::vector<int> expectA = range(0, size);
        expectA.push_back(1000);
        std::vector<int> expectB = range(0, size);
        expectB.insert(expectB.end(), {2000, 2001});
        std::vector<int> expectCut = range(0, size / 2);
        expectCut.push_back(3000);
        EXPECT_EQ(valuesOf(base), range(0, size));
        EXPECT_EQ(valuesOf(a), expectA);
        EXPECT_EQ(valuesOf(b), expectB);
        EXPECT_EQ(valuesOf(cut), expectCut);
    }
}

TEST(ChunkedList, AGrownCopyKeepsTheVeryElementsItShares)
{
    List list = listOf(0, 100);
    const Counted *first = &list[0];
    const Counted *last = &list[99];
    const List before = list;
    for (int v = 100; v < 300; ++v)
        list.push_back({v});
    EXPECT_EQ(&list[0], first);
    EXPECT_EQ(&list[99], last);
    // Equal addresses, not just equal values: both lists read element 99 from the same storage,
    // even after 200 appends to one of them.
    EXPECT_EQ(&before[99], last);
    EXPECT_EQ(before.size(), 100u);
}

TEST(ChunkedList, SharedPrefixSkipsSharedChunksAndComparesOnlyWhereListsPart)
{
    const List base = listOf(0, 1000);
    List grown = base;
    for (int v = 1000; v < 1020; ++v)
        grown.push_back({v});
    List changed = base; // the element at 500 replaced, the rest as before
    changed.truncate(500);
    changed.push_back({-1});
    for (int v = 501; v < 1000; ++v)
        changed.push_back({v});
    List cut = base; // the element at 500 removed
    cut.truncate(500);
    // Later values move up one place, so index 500 holds 501 here and 500 in `base`, which ends
    // the common prefix there.
    for (int v = 501; v < 1000; ++v)
        cut.push_back({v});
    const List rebuilt = listOf(0, 1000); // equal, shares nothing

    const struct
    {
        const char *name;
        const List &list;
        std::size_t shared;
        int mostCompares;
    } cases[] = {
        {"grown by a page", grown, 1000, 0},
        {"one element replaced", changed, 500, int(List::chunkSize)},
        {"one element removed", cut, 500, int(List::chunkSize)},
        {"rebuilt alike", rebuilt, 1000, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Counted::compares = 0;
        EXPECT_EQ(c.list.sharedPrefix(base), c.shared);
        EXPECT_LE(Counted::compares, c.mostCompares);
        // The answer must not depend on which list is asked. This call comes after the count was
        // checked, so its comparisons do not weigh on the limit.
        EXPECT_EQ(base.sharedPrefix(c.list), c.shared);
    }
    EXPECT_TRUE(rebuilt == base);
    EXPECT_FALSE(grown == base);
    EXPECT_FALSE(changed == base);
}

} // namespace
} // namespace orvat
