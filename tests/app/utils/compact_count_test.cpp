#include "app/utils/compact_count.h"

#include <gtest/gtest.h>
#include <limits>

namespace orvat {
namespace {

TEST(CompactCount, WritesTensOfThousandsAndThousandsWithOneDecimal)
{
    struct Case
    {
        qint64 count;
        const char *shown;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {-3, "-3"},
        {1000, "1.0k"},
        {1049, "1.0k"},
        {1050, "1.1k"}, // half rounds up
        {1150, "1.2k"}, // where a double would say 1.1
        {1500, "1.5k"},
        {9949, "9.9k"},
        {9999, "10.0k"}, // rounds up to ten, still in thousands
        {10000, "1.0万"},
        {12345, "1.2万"},
        {15000, "1.5万"},
        {99999, "10.0万"},
        {1234567, "123.5万"},
        {std::numeric_limits<qint64>::max(), "922337203685477.6万"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compactCount(c.count), QString::fromUtf8(c.shown)) << c.count;
    }
}

} // namespace
} // namespace orvat
