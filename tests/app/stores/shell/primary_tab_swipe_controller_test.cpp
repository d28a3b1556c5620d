/*
 * Checks how a sideways swipe on a primary tab picks its target, how a view inside a tab can claim
 * that swipe first, which paths count as tabs, and what the message badge shows. Target, path and
 * badge come from plain functions with no state. The controller keeps state: a view registers a
 * consumer for its tab, queries ask that consumer, and unregistering needs the handle that
 * registration returned.
 */
#include "app/stores/shell/message_tab_sources.h"
#include "app/stores/shell/primary_tab_swipe_controller.h"
#include "app/stores/shell/primary_tabs.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using Dir = PrimaryTabSwipeDirection;

TEST(PrimaryTabSwipe, TargetsTheNeighbourUnlessAtAnEndOrTaken)
{
    struct Case
    {
        int index;
        Dir direction;
        bool consumed;
        std::optional<int> target;
    };
    // Left goes to index + 1 and right to index - 1, so 0 gives 1 and the last tab, 4, gives no
    // target. A consumed swipe has none even from tab 1, which has neighbours on both sides.
    const Case cases[] = {
        {0, Dir::left, false, 1},  {2, Dir::left, false, 3},   {4, Dir::left, false, {}},
        {4, Dir::right, false, 3}, {0, Dir::right, false, {}}, {1, Dir::left, true, {}},
        {1, Dir::right, true, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(primarySwipeTarget(c.index, c.direction, c.consumed), c.target)
            << c.index << " " << int(c.direction) << " " << c.consumed;
}

TEST(PrimaryTabSwipe, AnInnerViewAnswersForItsTabUntilItLeaves)
{
    std::vector<std::pair<int, Dir>> requests;
    PrimaryTabSwipeController controller(
        [&](int index, Dir direction) { requests.emplace_back(index, direction); });
    EXPECT_FALSE(controller.innerTabConsumes(1, Dir::left)) << "nobody registered";

    const auto carousel =
        controller.registerConsumer(1, [](Dir direction) { return direction == Dir::left; });
    EXPECT_TRUE(controller.innerTabConsumes(1, Dir::left));
    EXPECT_FALSE(controller.innerTabConsumes(1, Dir::right));
    EXPECT_FALSE(controller.innerTabConsumes(2, Dir::left));

    // A page rebuilt registers its new view before the old one leaves.
    const auto replacement = controller.registerConsumer(1, [](Dir) { return true; });
    // The carousel claims left alone, so the true answer for right can come only from the
    // replacement.
    controller.unregisterConsumer(1, carousel);
    EXPECT_TRUE(controller.innerTabConsumes(1, Dir::right)) << "the old handle removes nothing";
    controller.unregisterConsumer(1, replacement);
    EXPECT_FALSE(controller.innerTabConsumes(1, Dir::right));

    // The request reaches the callback unchanged, though tab 3 has no consumer.
    controller.requestPrimaryTabSwipe(3, Dir::right);
    EXPECT_EQ(requests, (std::vector<std::pair<int, Dir>>{{3, Dir::right}}));
}

TEST(PrimaryTabs, TheTabBarShowsOnTheFiveTabLocationsOnly)
{
    EXPECT_EQ(primaryTabAt("/home"), 0);
    EXPECT_EQ(primaryTabAt("/discover"), 1);
    EXPECT_EQ(primaryTabAt("/groups"), 2);
    EXPECT_EQ(primaryTabAt("/messages?x=1"), 3);
    EXPECT_EQ(primaryTabAt("/mine"), 4);
    // A query after a tab path is ignored, but a further path segment makes it no tab.
    for (const char *deeper : {"/mine/settings", "/home/activity", "/messages/scan", "/"})
        EXPECT_EQ(primaryTabAt(deeper), std::nullopt) << deeper;
}

TEST(MessageBadge, ShowsTheCountUpTo99)
{
    EXPECT_EQ(messageBadgeLabel(0), QString()) << "no badge";
    EXPECT_EQ(messageBadgeLabel(-2), QString());
    EXPECT_EQ(messageBadgeLabel(1), "1");
    EXPECT_EQ(messageBadgeLabel(99), "99");
    EXPECT_EQ(messageBadgeLabel(100), "99+");
}

} // namespace
