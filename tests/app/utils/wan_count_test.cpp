#include "app/utils/wan_count.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(WanCount, PlainBelowTenThousandThenWanWithoutAWholeNumbersDecimal)
{
    struct Case
    {
        qint64 count;
        const char *shown;
    };
    const Case cases[] = {
        {0, "0"},           {1500, "1500"}, // never "k"
        {9999, "9999"},     {10000, "1万"},     {12000, "1.2万"},  {12345, "1.2万"},
        {10500, "1.1万"},  // half up, counted in integers
        {30000, "3万"},     {99400, "9.9万"},   {99950, "10万"},   {123456, "12.3万"},
        {1234567, "123.5万"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(wanCount(c.count), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace orvat
