#include "app/utils/post_count_text.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(PostCountText, PlainBelowTenThousandThenWanWithOneDecimalBelowOneHundredThousand)
{
    struct Case
    {
        qint64 count;
        const char *shown;
    };
    const Case cases[] =
        {
            {0, "0"},          {7, "7"},          {1500, "1500"}, // never "k" in a post list
            {9999, "9999"},    {10000, "1.0万"},  {12345, "1.2万"},
            {10500, "1.1万"}, // half up, counted in integers
            {99949, "10.0万"}, {99999, "10.0万"}, {100000, "10万"},
            {123456, "12万"},  {125000, "13万"},  {1234567, "123万"},
        };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(postCountText(c.count), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace orvat
