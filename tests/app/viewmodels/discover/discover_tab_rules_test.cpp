/*
 * Checks the rules that turn one state of the discover tabs into the next, without a server or a
 * container. Each test builds posts or a whole view state in memory, applies a rule and compares
 * the result. The rules hand back a new state, so a test can chain them, as the follow test does
 * when it feeds the unfollowed state into the next change. Posts are matched by their id, and
 * follow changes by the creator's id.
 */
#include "app/viewmodels/discover/discover_tab_rules.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A post with a creator counts as followed and one without does not, so post(1, 7) starts as
// followed and post(3) as not. The like count of 1 makes a later 8 visible as a change.
FeedPost post(qint64 id, std::optional<qint64> creator = std::nullopt)
{
    FeedPost p;
    p.id = id;
    p.creatorId = creator;
    p.isFollowing = creator.has_value();
    p.likeCount = 1;
    return p;
}

QList<qint64> idsOf(const QList<FeedPost> &posts)
{
    QList<qint64> ids;
    for (const FeedPost &p : posts)
        ids << p.id;
    return ids;
}

TEST(DiscoverTabRules, AppendingKeepsTheFirstOccurrenceOfEveryId)
{
    struct Case
    {
        QList<qint64> existing;
        QList<qint64> page;
        QList<qint64> expected;
    };
    // The first row repeats an id within the page itself. In the second, 2 and 1 are already
    // listed and drop out, so 3 and 4 are added in the page's order.
    const Case cases[] = {
        {{}, {1, 2, 2, 3}, {1, 2, 3}},
        {{1, 2}, {2, 3, 1, 4}, {1, 2, 3, 4}},
        {{1}, {}, {1}},
        {{1, 2}, {1, 2}, {1, 2}},
    };
    for (const Case &c : cases) {
        QList<FeedPost> existing;
        QList<FeedPost> page;
        for (qint64 id : c.existing)
            existing << post(id);
        for (qint64 id : c.page)
            page << post(id);
        EXPECT_EQ(idsOf(appendUnlisted(existing, page)), c.expected);
    }
}

TEST(DiscoverTabRules, AFollowChangeMarksEveryTabAndAnUnfollowEmptiesOnlyTheFollowingFeed)
{
    DiscoverViewState state;
    // All tabs start with the same posts and a next page, so any difference afterwards comes from
    // the rule.
    for (DiscoverTabState &tab : state.tabs) {
        tab.posts = {post(1, 7), post(2, 8), post(3)};
        tab.nextCursor = QStringLiteral("c");
        tab.hasMore = true;
    }

    const DiscoverViewState unfollowed = applyFollowChange(state, 7, false);
    for (int number = 0; number < kDiscoverTabCount; ++number) {
        const DiscoverTabState &tab = unfollowed.tab(number);
        if (number == kDiscoverFollowingTab) {
            // Post 1 belongs to creator 7 and leaves this tab only. Its cursor and its further
            // pages go too, while the other tabs keep the post with the flag turned off.
            EXPECT_EQ(idsOf(tab.posts), (QList<qint64>{2, 3}));
            EXPECT_FALSE(tab.nextCursor.has_value());
            EXPECT_FALSE(tab.hasMore);
        } else {
            EXPECT_EQ(idsOf(tab.posts), (QList<qint64>{1, 2, 3})) << number;
            EXPECT_FALSE(tab.posts[0].isFollowing) << number;
            EXPECT_TRUE(tab.posts[1].isFollowing) << number;
            EXPECT_TRUE(tab.hasMore) << number;
        }
    }

    // Following again turns the flag back on where post 1 is still listed, but does not bring the
    // post back into the following tab. Post 3 has no creator and must stay unfollowed.
    const DiscoverViewState followed = applyFollowChange(unfollowed, 7, true);
    for (int number = 0; number < kDiscoverTabCount; ++number) {
        for (const FeedPost &p : followed.tab(number).posts)
            EXPECT_EQ(p.isFollowing, p.creatorId.has_value()) << number << " " << p.id;
    }
    EXPECT_EQ(followed.tab(kDiscoverFollowingTab).hasMore, false) << "paging stays stopped";
}

TEST(DiscoverTabRules, InteractionsAreTakenByIdAndNothingElseOfThePost)
{
    DiscoverViewState state;
    // Post 2 is last in both tabs, though at different places, so it has to be found by its id.
    state.tabs[0].posts = {post(1), post(2)};
    state.tabs[1].posts = {post(2)};
    FeedPost source = post(2);
    source.title = QStringLiteral("别的标题");
    source.likeCount = 8;
    source.commentCount = 3;
    source.isLiked = true;
    source.isBookmarked = true;

    const DiscoverViewState next = applyPostInteractions(state, source);
    for (int number : {0, 1}) {
        const FeedPost &shown = next.tab(number).posts.last();
        EXPECT_EQ(shown.likeCount, 8);
        EXPECT_EQ(shown.commentCount, 3);
        EXPECT_TRUE(shown.isLiked && shown.isBookmarked);
        // The source has a title and the listed post has none, so an empty title shows that the
        // post was not simply replaced.
        EXPECT_TRUE(shown.title.isEmpty());
    }
    EXPECT_EQ(next.tab(0).posts.first(), post(1));
}

TEST(DiscoverTabRules, TabsOutsideTheRangeReadEmptyAndAreNeverReplaced)
{
    DiscoverViewState state;
    DiscoverTabState loaded;
    loaded.hasLoaded = true;
    // The tabs run from 0 to 2, so -1 and 3 are the nearest numbers outside. The state comes back
    // unchanged for them.
    for (int number : {-1, 3})
        EXPECT_EQ(state.withTab(number, loaded), state);
    EXPECT_EQ(state.withTab(2, loaded).tab(2), loaded);
    EXPECT_EQ(state.withTab(2, loaded).tab(3), DiscoverTabState());

    DiscoverTabState tab;
    tab.message = QStringLiteral("x");
    tab.nextCursor = QStringLiteral("c");
    // A field left out of the change keeps its value, so emptying the cursor needs the explicit
    // cleared() marker. The designated initializers must follow the order in which the fields are
    // declared.
    const DiscoverTabState cleared =
        tab.copyWith({.nextCursor = DiscoverTabState::cleared(), .hasMore = true});
    EXPECT_FALSE(cleared.nextCursor.has_value());
    EXPECT_EQ(cleared.message, QStringLiteral("x")) << "an empty change keeps the value";
    EXPECT_TRUE(cleared.hasMore);
}

} // namespace
