/*
 * Checks the lookup of a shell section and its index, both by location and by bare name.
 */
#include "app/services/offline/primary_sections.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(PrimarySectionsTest, OnlyTheFiveShellLocationsHaveASection)
{
    struct Case
    {
        const char *location;
        std::optional<PrimarySection> section;
    };
    // A query after "/mine" still finds index 4, while a child path, a trailing slash, another
    // case or an empty location gives nullopt.
    const Case cases[] = {
        {"/home", PrimarySection{"home", 0}},
        {"/discover", PrimarySection{"discover", 1}},
        {"/groups", PrimarySection{"groups", 2}},
        {"/messages", PrimarySection{"messages", 3}},
        {"/mine", PrimarySection{"mine", 4}},
        {"/mine?tab=2", PrimarySection{"mine", 4}},
        {"/mine/settings", std::nullopt},
        {"/home/", std::nullopt},
        {"/Home", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(primarySectionOf(c.location), c.section) << c.location;
    EXPECT_EQ(primarySectionNamed("groups"), (PrimarySection{"groups", 2}));
    // The name carries no leading slash, unlike the location.
    EXPECT_EQ(primarySectionNamed("/groups"), std::nullopt);
}
