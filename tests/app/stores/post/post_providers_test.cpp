/*
 * Runs the post and community page providers against two fake repositories and checks which calls
 * they make, what they show and when they read again. A test opens a provider by listening to it;
 * the provider calls a fake, which journals the call and hands back a task that waits. The test
 * then answers that call by its index and reads the result from the container. One container joins
 * the providers, the session store and the interaction coordinator, so a change in one can be seen
 * in another.
 */
#include "app/api/community/community_repository.h"
#include "app/session/session_store.h"
#include "app/stores/post/community_providers.h"
#include "app/stores/post/post_detail_providers.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "scripted_feed_repository.h"
#include "tests/support/run_task.h"
#include "tests/support/unanswered_calls_end.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

FeedPost post(qint64 id, qint64 likes)
{
    FeedPost p;
    p.id = id;
    p.likeCount = likes;
    return p;
}

// No items, but a cursor and hasMore set, so the answer reads as a first page with a second one
// behind it.
template <typename T> CursorPage<T> firstPage()
{
    CursorPage<T> page;
    page.nextCursor = QStringLiteral("c2");
    page.hasMore = true;
    return page;
}

CommunitySummary community(qint64 id)
{
    CommunitySummary c;
    c.id = id;
    return c;
}

// Community reads wait until the test answers them; the writes and lists
// these tests never use fail at once.
class ScriptedCommunityRepository final : public CommunityRepository
{
public:
    QStringList journal;
    ScriptedAnswers<CommunitySummary> communities;
    ScriptedAnswers<CursorPage<FeedPost>> posts;

    void abandonUnanswered()
    {
        communities.abandonUnanswered();
        posts.abandonUnanswered();
    }

    QCoro::Task<CommunitySummary> fetchCommunity(qint64 communityId) override
    {
        // Not a coroutine, so the entry is written during the call itself, before the task is
        // awaited.
        journal.append(QStringLiteral("community:%1").arg(communityId));
        return communities.next();
    }
    QCoro::Task<CursorPage<FeedPost>>
    fetchCommunityPosts(qint64 communityId, std::optional<QString> cursor, QString sort) override
    {
        journal.append(QStringLiteral("community posts:%1 cursor=%2 sort=%3")
                           .arg(communityId)
                           .arg(journalled(cursor), sort));
        return posts.next();
    }

    QCoro::Task<CursorPage<CommunitySummary>> fetchCommunities(std::optional<qint64>,
                                                               std::optional<QString>) override
    {
        return unused<CursorPage<CommunitySummary>>();
    }
    QCoro::Task<CursorPage<CommunitySummary>> fetchMyCommunities(QString,
                                                                 std::optional<QString>) override
    {
        return unused<CursorPage<CommunitySummary>>();
    }
    QCoro::Task<CommunitySummary> setMembership(CommunitySummary,
                                                CommunityMembershipChange) override
    {
        return unused<CommunitySummary>();
    }
    QCoro::Task<CommunitySummary> updateCover(CommunitySummary, QString) override
    {
        return unused<CommunitySummary>();
    }

private:
    template <typename T> static QCoro::Task<T> unused()
    {
        return SharedTask<T>::failed(
                   std::make_exception_ptr(std::logic_error("not scripted in these tests")))
            .result();
    }
};

class PostProvidersTest : public ::testing::Test
{
protected:
    std::shared_ptr<ScriptedFeedRepository> feed = std::make_shared<ScriptedFeedRepository>();
    std::shared_ptr<ScriptedCommunityRepository> communities =
        std::make_shared<ScriptedCommunityRepository>();
    // Declared after the fakes and before the container: members are destroyed in reverse, so the
    // overlay subscription and the container go first, these two next and the pointers to the
    // fakes last.
    UnansweredCallsEnd<ScriptedFeedRepository> feedCallsEnd{feed};
    UnansweredCallsEnd<ScriptedCommunityRepository> communityCallsEnd{communities};
    ProviderContainer container{
        {feedRepositoryProvider.overrideWithValue(std::static_pointer_cast<FeedRepository>(feed)),
         communityRepositoryProvider.overrideWithValue(
             std::static_pointer_cast<CommunityRepository>(communities)),
         initialAuthTokensProvider.overrideWithValue(
             AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                               QStringLiteral("entry_home"), QStringLiteral("1")})}};
    // Held for the whole test, so the coordinator keeps a listener between the separate reads
    // below.
    ProviderSubscription overlay =
        container.listen(postInteractionCoordinatorProvider, [](const PostInteractionState &) {});

    PostInteractionCoordinator &coordinator()
    {
        return container.read(postInteractionCoordinatorProvider.notifier());
    }
    PostInteractionState state() { return container.read(postInteractionCoordinatorProvider); }
    // The page stays open as long as the returned subscription lives, so the caller has to keep it
    // in a variable.
    template <typename P> ProviderSubscription open(const P &provider)
    {
        return container.listen(provider, [](const auto &) {});
    }
};

TEST_F(PostProvidersTest, PostDetailRefreshesTheOverlayThroughTheCoordinator)
{
    // Puts post 7 into the overlay with 3 likes; post 8 is left out, which the last check relies
    // on.
    coordinator().refreshed(post(7, 3));
    ProviderSubscription detail = open(postDetailProvider(7));
    ProviderSubscription untouched = open(postDetailProvider(8));
    EXPECT_EQ(feed->journal, (QStringList{"post:7", "post:8"}));

    // Answers go by call order: 0 is post 7, opened first, and 1 is post 8.
    feed->posts.answer(0, post(7, 9));
    feed->posts.answer(1, post(8, 1));

    ASSERT_TRUE(container.read(postDetailProvider(7)).hasValue());
    EXPECT_EQ(container.read(postDetailProvider(7)).value(), post(7, 9));
    // The copy passed in still says 3 likes; the overlay's newer 9 wins.
    EXPECT_EQ(state().resolve(post(7, 3)).likeCount, 9);
    EXPECT_FALSE(state().posts.contains(8)) << "loading a post is not touching it";
}

TEST_F(PostProvidersTest, AnotherAccountRestartsThePostDetail)
{
    ProviderSubscription detail = open(postDetailProvider(7));
    container.read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("2"), SessionStore::Persist::No);
    // The page was opened once, so the second entry comes from the change of session alone.
    EXPECT_EQ(feed->journal, (QStringList{"post:7", "post:7"}));

    // The second account's call is answered first, so the late answer to call 0 meets a value it
    // could overwrite; 2 likes must remain.
    feed->posts.answer(1, post(7, 2));
    feed->posts.answer(0, post(7, 1)); // the first account's answer comes late
    EXPECT_EQ(container.read(postDetailProvider(7)).value(), post(7, 2));
}

TEST_F(PostProvidersTest, EachPageReadAsksForItsFirstPageAndIsReadAgainWhenReopened)
{
    struct Case
    {
        const char *what;
        std::function<ProviderSubscription()> open;
        std::function<void(qsizetype)> answer;
        QString call;
    };
    const Case cases[] = {
        {"post detail", [&] { return open(postDetailProvider(7)); },
         [&](qsizetype i) { feed->posts.answer(i, post(7, 1)); }, "post:7"},
        {"root comments", [&] { return open(postCommentsProvider(7)); },
         [&](qsizetype i) { feed->comments.answer(i, firstPage<CommentItem>()); },
         "comments:7 cursor=none parent=none"},
        {"community", [&] { return open(communityDetailProvider(4)); },
         [&](qsizetype i) { communities->communities.answer(i, community(4)); }, "community:4"},
        {"community posts", [&] { return open(communityPostsProvider(4)); },
         [&](qsizetype i) { communities->posts.answer(i, firstPage<FeedPost>()); },
         "community posts:4 cursor=none sort=latest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The journals start afresh, but the lists of answers keep their calls. The four cases use
        // four different lists, so index 0 is the first call in each.
        feed->journal.clear();
        communities->journal.clear();
        // A case calls one of the two fakes, so joining the journals also shows a stray call to
        // the other.
        const auto calls = [&] { return feed->journal + communities->journal; };
        {
            ProviderSubscription page = c.open();
            EXPECT_EQ(calls(), QStringList{c.call});
            c.answer(0);
        }
        // The inner scope has dropped the subscription; pending events run here so that the
        // closing takes effect before the page is opened again.
        drainEvents();
        ProviderSubscription again = c.open();
        EXPECT_EQ(calls(), (QStringList{c.call, c.call})) << "closed pages are not kept";
    }
}

} // namespace
