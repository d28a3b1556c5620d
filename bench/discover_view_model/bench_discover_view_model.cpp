// The discover tab's lists at 1 000 posts each. A follow event applied to
// three tabs (target < 2 ms) and a synced interaction (target < 1 ms), both as
// the bare list rules on three full tabs and through the view model, whose
// two feeds are filled from a client that answers at once.
#include "app/api/post/feed_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/viewmodels/discover/discover_tab_rules.h"
#include "app/viewmodels/discover/discover_view_model.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

// Half of this is the id offset between neighbouring lists, and the interaction benchmarks address
// index or id kPosts / 2 + 10, so it must stay above 20 for that post to exist in the first list.
constexpr int kPosts = 1000;
// Creators repeat by id modulo this value, so a list of 1000 consecutive ids holds 50 posts by
// each. The follow benchmarks use creator 3007, which needs a remainder of 7 and so a value above
// 7.
constexpr int kCreators = 20;

// Builds a post purely from its id, so two lists that contain the same id hold equal copies of it.
// Id 507, for example, gives author 1007, creator 3007 and 507 likes.
FeedPost post(qint64 id)
{
    FeedPost p;
    p.id = id;
    p.title = QStringLiteral("周末去湖边拍日落 第%1篇").arg(id);
    p.contentPreview = QStringLiteral("傍晚的光线很柔和，随手拍了几张，分享给大家。");
    p.content = p.contentPreview.repeated(4);
    p.author.id = 1000 + id % kCreators;
    p.author.displayName = QStringLiteral("创作者%1").arg(id % kCreators);
    for (int i = 0; i < 9; ++i)
        p.assetUrls.append(
            QStringLiteral("http://127.0.0.1:48631/media/images/p%1-%2").arg(id).arg(i));
    p.assetCount = 9;
    p.creatorId = 3000 + id % kCreators;
    // Posts start out followed, so an unfollow event is the one that asks for a different value.
    p.isFollowing = true;
    p.likeCount = id;
    p.commentCount = id % 17;
    return p;
}

// Ids run upwards without gaps, so the post at index i has id firstId + i. The index arithmetic in
// the benchmarks relies on this.
QList<FeedPost> posts(qint64 firstId)
{
    QList<FeedPost> list;
    for (qint64 id = firstId; id < firstId + kPosts; ++id)
        list.append(post(id));
    return list;
}

DiscoverViewState threeFullTabs()
{
    DiscoverViewState state;
    for (int tab = 0; tab < kDiscoverTabCount; ++tab) {
        // Neighbouring tabs share half their posts: the ids start at 1, 501 and 1001 for tabs 0, 1
        // and 2. One post can therefore sit in two tabs, and a change to it has to reach both
        // copies.
        state.tabs[std::size_t(tab)].posts = posts(1 + tab * kPosts / 2);
        state.tabs[std::size_t(tab)].hasLoaded = true;
        state.tabs[std::size_t(tab)].hasMore = true;
        state.tabs[std::size_t(tab)].nextCursor = QStringLiteral("c");
    }
    return state;
}

// A QCoro task starts running when it is called, so this one has already finished when the caller
// receives it and awaiting it does not suspend.
template <typename T> QCoro::Task<T> answered(T value)
{
    co_return value;
}

template <typename T> QCoro::Task<T> refused()
{
    throw ApiException(ApiExceptionType::unknown, QStringLiteral("不在测量范围"));
    // Never reached, but a co_return makes this function a coroutine. Without it the exception
    // would leave the call itself instead of being stored in the task and rethrown to whoever
    // awaits it.
    co_return T();
}

// Both feeds answer one full page at once; nothing else is asked for.
class ReadyFeeds final : public FeedRepository
{
public:
    QCoro::Task<CursorPage<FeedPost>> fetchDiscovery(std::optional<QString>, StoredCopies) override
    {
        return answered(CursorPage<FeedPost>{posts(1), QStringLiteral("c"), true, {}});
    }
    QCoro::Task<CursorPage<FeedPost>> fetchFollowing(std::optional<QString>, StoredCopies) override
    {
        // Starts at id 501, so its first 500 posts are also the last 500 of the discovery page.
        return answered(CursorPage<FeedPost>{posts(1 + kPosts / 2), QStringLiteral("c"), true, {}});
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(std::optional<QString>,
                                                   std::optional<QString>) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString>) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<FeedPost> fetchPost(qint64) override { return refused<FeedPost>(); }
    QCoro::Task<> recordPostView(qint64) override { return refused<void>(); }
    QCoro::Task<CursorPage<CommentItem>> fetchComments(qint64, std::optional<QString>,
                                                       std::optional<qint64>) override
    {
        return refused<CursorPage<CommentItem>>();
    }
    QCoro::Task<CommentContext> fetchCommentContext(qint64, qint64) override
    {
        return refused<CommentContext>();
    }
    QCoro::Task<CommentItem> createComment(qint64, QString, QString, std::optional<qint64>) override
    {
        return refused<CommentItem>();
    }
    QCoro::Task<CommentItem> setCommentLiked(CommentItem, bool) override
    {
        return refused<CommentItem>();
    }
    QCoro::Task<FeedPost> setPostLiked(FeedPost, bool) override { return refused<FeedPost>(); }
    QCoro::Task<FeedPost> setPostBookmarked(FeedPost, bool) override { return refused<FeedPost>(); }
    QCoro::Task<QList<ContentTopic>> fetchContentTopics() override
    {
        return refused<QList<ContentTopic>>();
    }
    QCoro::Task<FeedPost> createPost(NewPost) override { return refused<FeedPost>(); }
};

// Members initialise in declaration order: the container must exist before the subscription and
// the model reference taken from it. Destruction runs in reverse, so the subscription goes before
// the container.
struct World
{
    ProviderContainer container{std::vector<Override>{
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        feedRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<FeedRepository>(std::make_shared<ReadyFeeds>())),
    }};
    ProviderSubscription held =
        container.listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    DiscoverViewModel &model = container.read(discoverViewModelProvider.notifier());

    World()
    {
        // Both answer at once, so the loads end before they return.
        QCoro::Task<> discovery = model.ensureInitialLoad();
        // Selecting the following tab is what gets its feed requested; the next call returns to
        // discovery, so that tab is the selected one during the measurements.
        QCoro::Task<> following = model.selectTab(kDiscoverFollowingTab);
        QCoro::Task<> back = model.selectTab(kDiscoverFeedTab);
        Q_UNUSED(discovery);
        Q_UNUSED(following);
        Q_UNUSED(back);
    }
    const DiscoverViewState &view() { return container.read(discoverViewModelProvider); }
};

// Each iteration starts from the same untouched base, so the runs do equal work. Creator 3007 has
// 50 posts in each tab; the argument 1 asks for the followed state they already have, 0 for the
// opposite. Destroying the result is part of the measured time.
void followEventRulesOnThreeTabsOf1000(benchmark::State &state)
{
    const DiscoverViewState base = threeFullTabs();
    const bool following = state.range(0) != 0;
    for (auto _ : state) {
        DiscoverViewState next = applyFollowChange(base, 3007, following);
        benchmark::DoNotOptimize(next);
    }
    state.SetLabel(following ? "follow" : "unfollow");
}
BENCHMARK(followEventRulesOnThreeTabsOf1000)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void syncedInteractionRulesOnThreeTabsOf1000(benchmark::State &state)
{
    const DiscoverViewState base = threeFullTabs();
    // Id 510 is at index 509 of the first tab and index 9 of the second, and absent from the
    // third, so the rules meet two matches and one full list without any.
    FeedPost liked = post(kPosts / 2 + 10).copyWith({.likeCount = 99999, .isLiked = true});
    for (auto _ : state) {
        DiscoverViewState next = applyPostInteractions(base, liked);
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(syncedInteractionRulesOnThreeTabsOf1000)->Unit(benchmark::kMicrosecond);

void followEventThroughTheViewModel(benchmark::State &state)
{
    World world;
    // An empty feed would make the event look nearly free, so the run is reported as an error
    // instead. SkipWithError does not leave the function, hence the return.
    if (world.view().tab(kDiscoverFeedTab).posts.size() != kPosts ||
        world.view().tab(kDiscoverFollowingTab).posts.size() != kPosts) {
        state.SkipWithError("the feeds did not load");
        return;
    }
    CreatorFollowCoordinator &follows =
        world.container.read(creatorFollowCoordinatorProvider.notifier());
    const SessionIdentity identity = world.container.read(sessionIdentityProvider);
    // Begins with unfollow because the loaded posts are followed; alternating from there means no
    // event repeats the state set by the one before it.
    bool following = false;
    for (auto _ : state) {
        // Follow and unfollow by turns; the feed shown stays the discovery one.
        follows.publish(3007, identity, following);
        following = !following;
    }
}
BENCHMARK(followEventThroughTheViewModel)->Unit(benchmark::kMicrosecond);

void syncPostInteractionsThroughTheViewModel(benchmark::State &state)
{
    World world;
    // Index 10 of the following feed is id 501 + 10 = 511. This is a copy, so the loop can change
    // it without touching the view model's state.
    FeedPost liked = world.view().tab(kDiscoverFollowingTab).posts.at(10);
    qint64 likes = liked.likeCount;
    for (auto _ : state) {
        // The count rises on each pass, so each sync carries a value the lists do not hold yet.
        liked = liked.copyWith({.likeCount = ++likes, .isLiked = true});
        world.model.syncPostInteractions(liked);
    }
    // Discovery starts at id 1, so index 510 is id 511, the same post as the one synced. Its count
    // must equal the last one sent, which shows the change reached the other tab's copy.
    if (world.view().tab(kDiscoverFeedTab).posts.at(kPosts / 2 + 10).likeCount != likes)
        state.SkipWithError("the discovery copy was not updated");
}
BENCHMARK(syncPostInteractionsThroughTheViewModel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The BENCHMARK macros have registered their functions before main runs; this call reads the
    // library's own flags, such as a filter, and must precede the run for them to take effect.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
