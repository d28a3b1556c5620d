/*
 * Checks the shared overlay that keeps likes, bookmarks and comment counts of posts consistent
 * between screens. A scripted repository and scripted pages hold every call until a test answers
 * or fails it, so the order of answers is chosen step by step. Changes and loads go through the
 * coordinator, and shown() lays the resulting state over a fetched copy the way a row would see
 * it. The provider container stands for one running app; replacing it, changing its session or
 * destroying it shows what becomes of answers that arrive late.
 */
#include "app/api/post/feed_repository.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "scripted_feed_repository.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The comment count is 2 unless a test changes it, so one created comment shows as 3.
FeedPost post(qint64 id, qint64 likes, bool liked = false, QString title = QStringLiteral("帖子"))
{
    FeedPost p;
    p.id = id;
    p.title = std::move(title);
    p.likeCount = likes;
    p.isLiked = liked;
    p.commentCount = 2;
    return p;
}

CursorPage<FeedPost> page(QList<FeedPost> items)
{
    CursorPage<FeedPost> p;
    p.items = std::move(items);
    p.hasMore = true;
    return p;
}

const ApiException kRefused(ApiExceptionType::business, QStringLiteral("操作太频繁，请稍后再试"));

class PostInteractionCoordinatorTest : public ::testing::Test
{
protected:
    // Members are initialised in the order they are declared. The container's overrides read feed,
    // and the subscription needs the container, so this order has to stay.
    std::shared_ptr<ScriptedFeedRepository> feed = std::make_shared<ScriptedFeedRepository>();
    // Holds the clients of earlier apps until the destructor, since their calls may still be
    // unanswered when restart() replaces them.
    std::vector<std::shared_ptr<ScriptedFeedRepository>> retiredFeeds;
    // Feed pages as a list screen would fetch them.
    ScriptedAnswers<CursorPage<FeedPost>> pages;
    std::unique_ptr<ProviderContainer> container = makeContainer();
    // Kept alive as the app's root keeps it.
    ProviderSubscription held = holdOverlay();

    // The token snapshot starts the app with a session for account 1, so no test has to sign in
    // first.
    std::unique_ptr<ProviderContainer> makeContainer() const
    {
        return std::make_unique<ProviderContainer>(
            std::vector<Override>{feedRepositoryProvider.overrideWithValue(
                                      std::static_pointer_cast<FeedRepository>(feed)),
                                  initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot{
                                      QStringLiteral("a1"), QStringLiteral("r1"),
                                      QStringLiteral("entry_home"), QStringLiteral("1")})});
    }
    // The listener does nothing; the subscription itself is what keeps the provider's state alive
    // between reads.
    ProviderSubscription holdOverlay()
    {
        return container->listen(postInteractionCoordinatorProvider,
                                 [](const PostInteractionState &) {});
    }
    // Calls left unanswered end with the test, after its apps.
    ~PostInteractionCoordinatorTest() override
    {
        held.close();
        container.reset();
        for (const auto &f : retiredFeeds)
            f->abandonUnanswered();
        feed->abandonUnanswered();
        pages.abandonUnanswered();
    }

    // A new app with a new client, signed in as the first account.
    void restart()
    {
        // The subscription is closed while its container still exists. The new client must be in
        // place before makeContainer(), which hands the current feed to the app.
        held.close();
        retiredFeeds.push_back(feed);
        feed = std::make_shared<ScriptedFeedRepository>();
        // Fresh answers count from 0 again, as do the likes of the new client.
        pages = {};
        container = makeContainer();
        held = holdOverlay();
    }

    // Read anew at each use, so after restart() it comes from the current container.
    PostInteractionCoordinator &coordinator()
    {
        return container->read(postInteractionCoordinatorProvider.notifier());
    }
    PostInteractionState state() { return container->read(postInteractionCoordinatorProvider); }
    FeedPost shown(const FeedPost &copy) { return state().resolve(copy); }

    // Index of the page call started last: 0 after the first load, 1 after the second. Tests that
    // loop in one app use it because the calls add up.
    qsizetype lastPage() const { return pages.calls() - 1; }
    qsizetype lastLike() const { return feed->likes.calls() - 1; }
    // load() gets the pending page and a function that finds the posts in it, and gives the page
    // back to the caller.
    TaskProbe<CursorPage<FeedPost>> startLoad()
    {
        return TaskProbe<CursorPage<FeedPost>>(coordinator().load(pages.next(), postsOfPage));
    }
    TaskProbe<void> startToggle(const FeedPost &copy)
    {
        return TaskProbe<void>(coordinator().toggleLike(copy));
    }
    void signInAs(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        userId, SessionStore::Persist::No);
    }
};

TEST_F(PostInteractionCoordinatorTest, TwoQuickTapsSendOneRequest)
{
    const FeedPost seen = post(7, 3);
    TaskProbe<void> first = startToggle(seen);
    TaskProbe<void> second = startToggle(seen);

    EXPECT_TRUE(second.done()) << "the second tap ends at once";
    EXPECT_FALSE(first.done());
    EXPECT_EQ(feed->journal, QStringList{"like:7 on"});
    EXPECT_TRUE(state().isLikePending(7));
    EXPECT_EQ(shown(seen), seen) << "no optimistic flip";

    feed->likes.answer(0, post(7, 4, true));
    ASSERT_TRUE(first.done());
    first.value();
    EXPECT_FALSE(state().isLikePending(7));
    EXPECT_TRUE(shown(seen).isLiked);
    EXPECT_EQ(shown(seen).likeCount, 4);

    // seen still says not liked with 3 likes. A request to turn the like off can only come from
    // the stored answer.
    TaskProbe<void> third = startToggle(seen);
    EXPECT_EQ(feed->journal.last(), "like:7 off") << "the next tap starts from the liked copy";
}

TEST_F(PostInteractionCoordinatorTest, AFailedToggleLeavesThePostAsItWasAndClearsTheBusyMark)
{
    for (const bool touchedBefore : {false, true}) {
        SCOPED_TRACE(touchedBefore ? "with an entry" : "without an entry");
        // Both rounds run in the same app, so each uses a post of its own.
        const FeedPost seen = post(touchedBefore ? 8 : 9, 3);
        // Bookmarking creates an entry for the post, so this round fails a toggle on a post the
        // overlay already knows.
        if (touchedBefore)
            coordinator().bookmarked(seen, true);
        const PostInteractionState before = state();

        TaskProbe<void> toggle = startToggle(seen);
        feed->likes.fail(lastLike(), kRefused);

        ASSERT_TRUE(toggle.failed());
        // The exception is caught by hand because its message is compared as well as its type.
        try {
            toggle.value();
            ADD_FAILURE() << "the failure reaches the caller";
        } catch (const ApiException &e) {
            EXPECT_EQ(e.message(), kRefused.message());
        }
        EXPECT_EQ(state(), before);
    }
}

TEST_F(PostInteractionCoordinatorTest, APageFetchedBeforeALikeNeverOverwritesIt)
{
    struct Case
    {
        const char *what;
        qint64 id;
        bool pageAnswersFirst;
    };
    for (const Case &c : {Case{"page answered after the like", 7, false},
                          Case{"page answered while the like is in flight", 8, true}}) {
        SCOPED_TRACE(c.what);
        const FeedPost stale = post(c.id, 3);
        // A load updates only posts that already have an entry. Without this one the stale page
        // would have nothing to overwrite and the test would prove nothing.
        coordinator().refreshed(stale);
        // The load starts before the toggle in both cases; only the order of the answers differs.
        // The like's 4 must win over the page's 3 either way.
        TaskProbe<CursorPage<FeedPost>> load = startLoad();
        TaskProbe<void> toggle = startToggle(stale);

        if (c.pageAnswersFirst)
            pages.answer(lastPage(), page({stale}));
        feed->likes.answer(lastLike(), post(c.id, 4, true));
        if (!c.pageAnswersFirst)
            pages.answer(lastPage(), page({stale}));

        ASSERT_TRUE(load.done());
        EXPECT_EQ(load.value(), page({stale})) << "the page itself is returned as fetched";
        EXPECT_TRUE(shown(stale).isLiked);
        EXPECT_EQ(shown(stale).likeCount, 4);
    }
}

TEST_F(PostInteractionCoordinatorTest, APageFetchedAfterTheLastChangeRefreshesTheEntry)
{
    const FeedPost seen = post(7, 3);
    // Here the change comes first and the load second, so the page counts as newer. Its copy
    // carries no bookmark and therefore clears the one set here.
    coordinator().bookmarked(seen, true);
    TaskProbe<CursorPage<FeedPost>> load = startLoad();
    FeedPost fresh = post(7, 9, true);
    fresh.commentCount = 5;
    pages.answer(lastPage(), page({fresh}));

    ASSERT_TRUE(load.done());
    EXPECT_EQ(shown(seen).likeCount, 9);
    EXPECT_EQ(shown(seen).commentCount, 5);
    EXPECT_FALSE(shown(seen).isBookmarked) << "the service's newer copy wins";
}

TEST_F(PostInteractionCoordinatorTest, LoadCreatesNoEntryWhileRefreshedDoes)
{
    // Plain pages must not fill the overlay: neither post of the page has been touched, so there
    // is no entry and the revision stays 0.
    const FeedPost untouched = post(9, 1);
    TaskProbe<CursorPage<FeedPost>> load = startLoad();
    pages.answer(lastPage(), page({untouched, post(10, 2)}));
    ASSERT_TRUE(load.done());
    EXPECT_TRUE(state().posts.isEmpty());
    EXPECT_EQ(state().revision, 0);

    coordinator().refreshed(post(9, 6, true, QStringLiteral("旧标题")));
    EXPECT_EQ(state().posts.keys(), QList<qint64>{9});
    EXPECT_EQ(state().revision, 1);

    // Only the four interaction fields come from the entry.
    const FeedPost resolved = shown(post(9, 1, false, QStringLiteral("新标题")));
    EXPECT_EQ(resolved.title, "新标题");
    EXPECT_EQ(resolved.likeCount, 6);
    EXPECT_TRUE(resolved.isLiked);
}

TEST_F(PostInteractionCoordinatorTest, AFailedLoadReachesTheCallerAndTouchesNothing)
{
    coordinator().refreshed(post(7, 3));
    const PostInteractionState before = state();
    TaskProbe<CursorPage<FeedPost>> load = startLoad();
    pages.fail(lastPage(), kRefused);
    ASSERT_TRUE(load.failed());
    EXPECT_THROW(load.value(), ApiException);
    EXPECT_EQ(state(), before);
}

TEST_F(PostInteractionCoordinatorTest, ChangesMadeDuringALikeSurviveIt)
{
    struct Case
    {
        const char *what;
        qint64 id;
        bool bookmark;
    };
    for (const Case &c : {Case{"bookmark", 7, true}, Case{"comment", 8, false}}) {
        SCOPED_TRACE(c.what);
        const FeedPost seen = post(c.id, 3);
        TaskProbe<void> toggle = startToggle(seen);
        if (c.bookmark)
            coordinator().bookmarked(seen, true);
        else
            coordinator().commentCreated(seen);
        coordinator().refreshed(post(c.id, 40)); // ignored while the like is in flight
        // The answer has 2 comments and no bookmark. Taking it whole would undo what happened
        // during the request, so only the like and its count may come from it.
        feed->likes.answer(lastLike(), post(c.id, 4, true));

        const FeedPost after = shown(seen);
        EXPECT_TRUE(after.isLiked);
        EXPECT_EQ(after.likeCount, 4);
        EXPECT_EQ(after.isBookmarked, c.bookmark);
        // The comment case expects 2 + 1 = 3, the bookmark case the untouched 2.
        EXPECT_EQ(after.commentCount, c.bookmark ? 2 : 3);
    }
}

TEST_F(PostInteractionCoordinatorTest, AnotherIdentityStartsEmptyAndDropsLateAnswers)
{
    struct Case
    {
        const char *what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"another account signs in", [&] { signInAs(QStringLiteral("2")); }},
        {"the account signs out",
         [&] { container->read(sessionStoreProvider.notifier()).clear(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts signed in as the first account with a new client, so the like calls
        // below are again numbers 0 and 1.
        restart();
        const FeedPost liked = post(7, 5, true);
        coordinator().refreshed(liked);
        const FeedPost other = post(8, 1);
        coordinator().bookmarked(other, true);
        // Three calls are left open across the change of identity: a page, a like that will
        // succeed and a like that will fail.
        TaskProbe<CursorPage<FeedPost>> load = startLoad();
        TaskProbe<void> toggleWins = startToggle(other);
        TaskProbe<void> toggleFails = startToggle(post(9, 0));

        c.leave();
        // The first account's entry for post 7 said liked with 5 likes. Showing the copy
        // unchanged, with 3, proves that the entry is gone.
        const FeedPost asFetched = post(7, 3);
        EXPECT_EQ(shown(asFetched), asFetched);
        EXPECT_EQ(shown(other), other);
        EXPECT_EQ(state(), PostInteractionState());

        pages.answer(lastPage(), page({liked, other}));
        feed->likes.answer(0, post(8, 2, true));
        feed->likes.fail(1, kRefused);
        EXPECT_EQ(state(), PostInteractionState()) << "nothing of the first account comes back";
        EXPECT_TRUE(load.done());
        EXPECT_TRUE(toggleWins.done());
        EXPECT_TRUE(toggleFails.failed()) << "its caller still hears of the failure";

        // Post 8 was still pending in the old session when the identity changed. A pending mark
        // carried over would have swallowed this tap.
        TaskProbe<void> again = startToggle(other);
        EXPECT_EQ(feed->journal.last(), "like:8 on") << "the new session is not kept busy";
    }
}

TEST_F(PostInteractionCoordinatorTest, AnAnswerAfterTheAppEndedIsDropped)
{
    TaskProbe<void> toggle = startToggle(post(7, 3));
    TaskProbe<CursorPage<FeedPost>> load = startLoad();
    // With the subscription closed and the container destroyed, the coordinator's app is gone
    // while both requests are still open.
    held.close();
    container.reset();

    // The scripted answers belong to the fixture and not to the container, so they can still
    // arrive. The waiting tasks must end without touching the destroyed state.
    feed->likes.answer(0, post(7, 4, true));
    pages.answer(0, page({post(7, 3)}));
    EXPECT_TRUE(toggle.done());
    EXPECT_TRUE(load.done());
}

} // namespace
