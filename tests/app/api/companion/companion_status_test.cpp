/*
 * Checks how the status object is decoded from JSON and how it is passed on as the gate's
 * switches. A missing member or one of the wrong type leaves its switch off, so a malformed status
 * cannot open anything.
 */
#include "app/api/companion/companion_status.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

TEST(CompanionStatus, OnlyJsonTrueTurnsASwitchOn)
{
    struct Case
    {
        json body;
        CompanionStatus expected;
    };
    // The string "true" and the number 1 do not count as true. The provider status is more
    // lenient: the number 3 becomes the text 3, while null leaves it empty.
    const Case cases[] = {
        {json::object(), {}},
        {{{"enabled", true}, {"history_enabled", true}, {"sales_enabled", true}},
         {true, true, true, {}}},
        // The service being on keeps the history viewable.
        {{{"enabled", true}, {"history_enabled", false}}, {true, true, false, {}}},
        {{{"history_enabled", true}, {"sales_enabled", true}}, {false, true, true, {}}},
        {{{"enabled", "true"}, {"history_enabled", 1}, {"sales_enabled", nullptr}}, {}},
        {{{"enabled", 1}, {"sales_enabled", "yes"}}, {}},
        {{{"provider_status", "approved"}}, {false, false, false, QStringLiteral("approved")}},
        {{{"provider_status", nullptr}}, {}},
        {{{"provider_status", 3}}, {false, false, false, QStringLiteral("3")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CompanionStatus::fromJson(c.body), c.expected) << c.body.dump();
    }
}

// History and sales are on while the service is off, so a mix-up between the first switch and the
// other two would show.
TEST(CompanionStatus, HandsTheGateItsThreeSwitches)
{
    const auto switches =
        CompanionStatus::fromJson({{"history_enabled", true}, {"sales_enabled", true}}).switches();
    EXPECT_FALSE(switches.enabled);
    EXPECT_TRUE(switches.historyEnabled);
    EXPECT_TRUE(switches.salesEnabled);
}
