/*
 * Checks how shownPost combines a load result, the page's own copy, the account's interactions,
 * the thread's comment count and a pending follow change into one optional post. Each source
 * carries a different number, so the figure that comes out tells where it came from: 5 likes are
 * loaded, 6 are in the page's copy and 8 are in the interactions. An empty result means there is
 * no post to show. The rows share no state, since shownPost gets its whole input with each call.
 */
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/post_detail/shown_post.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

FeedPost post(qint64 likes, std::optional<qint64> creatorId = 7)
{
    FeedPost p;
    p.id = 1;
    p.likeCount = likes;
    p.commentCount = 3;
    p.creatorId = creatorId;
    return p;
}

// The entry is built by post(), so it has id 1 and is filed under the key of the post being shown.
// Its 9 comments differ from the usual 3, which makes a count taken from here visible.
PostInteractionState likedElsewhere(qint64 likes)
{
    PostInteractionState state;
    FeedPost entry = post(likes);
    entry.isLiked = true;
    entry.commentCount = 9;
    state.posts.insert(entry.id, entry);
    state.revision = 1;
    return state;
}

AsyncValue<FeedPost> failed()
{
    return AsyncValue<FeedPost>::error(
        ApiException(ApiExceptionType::server, QStringLiteral("服务繁忙")));
}

// The 404 status is what sets this apart from failed(): with the same earlier value behind it, a
// failed refresh still shows the post and this one does not.
AsyncValue<FeedPost> notFound()
{
    return AsyncValue<FeedPost>::error(
        ApiException(ApiExceptionType::business, QStringLiteral("内容不存在"), {.statusCode = 404}));
}

TEST(ShownPost, LaysEachSourceOverTheOneBeforeIt)
{
    struct Case
    {
        const char *name;
        AsyncValue<FeedPost> loaded;
        std::optional<FeedPost> overlay;
        PostInteractionState interactions;
        std::optional<qint64> threadCount;
        std::optional<PendingFollowChange> pending;
        // Expected; no likes means no post.
        std::optional<qint64> likes;
        // These defaults match what post() builds, so a row spells them out only when a source is
        // expected to change them.
        qint64 comments = 3;
        bool liked = false;
        bool following = false;
    };
    const Case cases[] = {
        {"still loading", AsyncValue<FeedPost>::loading(), {}, {}, {}, {}, std::nullopt},
        {"loaded", AsyncValue<FeedPost>::data(post(5)), {}, {}, {}, {}, 5},
        {"the page's copy wins over the loaded one",
         AsyncValue<FeedPost>::data(post(5)),
         post(6),
         {},
         {},
         {},
         6},
        {"the page's copy while a reload runs",
         AsyncValue<FeedPost>::loading(),
         post(6),
         {},
         {},
         {},
         6},
        {"a failed load shows nothing, copy or not", failed(), post(6), {}, {}, {}, std::nullopt},
        {"a retry of a failed load is a load", failed().reloading(), post(6), {}, {}, {}, 6},
        {"a failed refresh keeps the copy shown",
         failed().withPreviousValue(AsyncValue<FeedPost>::data(post(5))),
         {},
         {},
         {},
         {},
         5},
        {"a refresh that finds the post gone shows nothing",
         notFound().withPreviousValue(AsyncValue<FeedPost>::data(post(5))),
         post(6),
         {},
         {},
         {},
         std::nullopt},
        {"the account's likes win over the page's copy",
         AsyncValue<FeedPost>::data(post(5)),
         post(6),
         likedElsewhere(8),
         {},
         {},
         8,
         9,
         true},
        {"the thread's count wins over every other count",
         AsyncValue<FeedPost>::data(post(5)),
         {},
         likedElsewhere(8),
         12,
         {},
         8,
         12,
         true},
        {"a follow change of the post's creator",
         AsyncValue<FeedPost>::data(post(5)),
         {},
         {},
         {},
         PendingFollowChange{7, true},
         5,
         3,
         false,
         true},
        {"a follow change of another creator",
         AsyncValue<FeedPost>::data(post(5)),
         {},
         {},
         {},
         PendingFollowChange{8, true},
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FeedPost> shown =
            shownPost(c.loaded, c.overlay, c.interactions, c.threadCount, c.pending);
        // Presence is compared first because the checks below dereference both optionals.
        ASSERT_EQ(shown.has_value(), c.likes.has_value());
        if (!shown) {
            continue;
        }
        EXPECT_EQ(shown->likeCount, *c.likes);
        EXPECT_EQ(shown->commentCount, c.comments);
        EXPECT_EQ(shown->isLiked, c.liked);
        EXPECT_EQ(shown->isFollowing, c.following);
    }
}

// The pending change names creator 0, the value a missing creator would turn into if it were read
// with a default of zero. An absent creator must match no change, not even that one.
TEST(ShownPost, AFollowChangeNeverReachesAPostWithoutCreator)
{
    const std::optional<FeedPost> shown =
        shownPost(AsyncValue<FeedPost>::data(post(5, std::nullopt)), std::nullopt, {}, std::nullopt,
                  PendingFollowChange{0, true});
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isFollowing);
}

} // namespace
