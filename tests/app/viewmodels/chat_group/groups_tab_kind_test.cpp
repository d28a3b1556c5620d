/*
 * Checks how a groups tab is looked up by name and which swipes the three inner tabs keep for
 * themselves.
 */
#include "app/viewmodels/chat_group/groups_tab_kind.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(GroupsTabKind, OnlyKnownNamesComeBack)
{
    EXPECT_EQ(groupsTabNamed(QStringLiteral("managed")), GroupsTabKind::managed);
    EXPECT_EQ(groupsTabNamed(QStringLiteral("recommended")), GroupsTabKind::recommended);
    // The match is exact: a capital letter or an index finds nothing.
    for (const char *name : {"", "Joined", "hot", "1"})
        EXPECT_FALSE(groupsTabNamed(QString::fromUtf8(name))) << name;
}

TEST(GroupsTabKind, ASwipeLeavesTheInnerTabsOnlyPastTheFirstOrTheLast)
{
    using D = PrimaryTabSwipeDirection;
    // forward (left) and back (right) from each inner tab
    const bool expected[3][2] = {{true, false}, {true, true}, {false, true}};
    // At index 0 a left swipe moves on to the next inner tab, while a right swipe has nowhere to
    // go and is not consumed.
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(groupsTabConsumesSwipe(index, D::left), expected[index][0]) << index;
        EXPECT_EQ(groupsTabConsumesSwipe(index, D::right), expected[index][1]) << index;
    }
}

} // namespace
