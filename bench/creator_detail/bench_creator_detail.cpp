// A creator homepage paged to 2 000 posts in pages of 20 from a client that
// answers at once. Merging a page (with its de-duplication) must cost about
// the page's length, not the list's: page 100 within twice page 1. Measured
// through the view model and as the bare merge.
#include "app/api/community/community_repository.h"
#include "app/api/creator/creator_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

using namespace orvat;

namespace {

constexpr int kPageSize = 20;
constexpr int kPages = 100;
constexpr qint64 kCreatorId = 5;

FeedPost post(qint64 id)
{
    FeedPost p;
    p.id = id;
    p.postType = QStringLiteral("creator");
    p.title = QStringLiteral("周末去湖边拍日落 第%1篇").arg(id);
    p.contentPreview = QStringLiteral("傍晚的光线很柔和，随手拍了几张，分享给大家。");
    p.content = p.contentPreview.repeated(4);
    p.author.id = 1000;
    p.author.displayName = QStringLiteral("阿光");
    for (int i = 0; i < 9; ++i)
        p.assetUrls.append(
            QStringLiteral("http://127.0.0.1:48631/media/images/p%1-%2").arg(id).arg(i));
    p.assetCount = 9;
    p.creatorId = kCreatorId;
    p.likeCount = id;
    p.commentCount = id % 17;
    return p;
}

// Page n (0-based) of the creator's posts; its cursor is the page number.
const CursorPage<FeedPost> &pageOf(int n)
{
    static const std::vector<CursorPage<FeedPost>> pages = [] {
        std::vector<CursorPage<FeedPost>> all;
        for (int n = 0; n <= kPages; ++n) {
            CursorPage<FeedPost> page;
            for (int i = 0; i < kPageSize; ++i)
                page.items.append(post(qint64(n) * kPageSize + i + 1));
            page.hasMore = n < kPages;
            if (page.hasMore)
                page.nextCursor = QString::number(n + 1);
            all.push_back(std::move(page));
        }
        return all;
    }();
    return pages[std::size_t(n)];
}

template <typename T> QCoro::Task<T> answered(T value)
{
    co_return value;
}

template <typename T> QCoro::Task<T> refused()
{
    throw ApiException(ApiExceptionType::unknown, QStringLiteral("不在测量范围"));
    co_return T();
}

class ReadyCreators final : public CreatorRepository
{
public:
    QCoro::Task<CreatorFollowMutationResult> setFollowing(CreatorSummary, bool) override
    {
        return refused<CreatorFollowMutationResult>();
    }
    QCoro::Task<CursorPage<CreatorSummary>> fetchFollowedCreators(std::optional<QString>) override
    {
        return refused<CursorPage<CreatorSummary>>();
    }
    QCoro::Task<CursorPage<CreatorSummary>> fetchCreators(CreatorListQuery) override
    {
        return refused<CursorPage<CreatorSummary>>();
    }
    QCoro::Task<CreatorDetail> fetchCreator(qint64 creatorId) override
    {
        CreatorDetail detail;
        detail.summary.id = creatorId;
        detail.summary.displayName = QStringLiteral("阿光");
        return answered(detail);
    }
    QCoro::Task<CursorPage<FeedPost>> fetchCreatorPosts(qint64,
                                                        std::optional<QString> cursor) override
    {
        return answered(pageOf(cursor ? cursor->toInt() : 0));
    }
    QCoro::Task<EntryCommunity> enterEntryCommunity(qint64) override
    {
        return refused<EntryCommunity>();
    }
};

class NoCommunities final : public CommunityRepository
{
public:
    QCoro::Task<CursorPage<CommunitySummary>> fetchCommunities(std::optional<qint64>,
                                                               std::optional<QString>) override
    {
        return refused<CursorPage<CommunitySummary>>();
    }
    QCoro::Task<CursorPage<CommunitySummary>> fetchMyCommunities(QString,
                                                                 std::optional<QString>) override
    {
        return refused<CursorPage<CommunitySummary>>();
    }
    QCoro::Task<CommunitySummary> fetchCommunity(qint64) override
    {
        return refused<CommunitySummary>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchCommunityPosts(qint64, std::optional<QString>,
                                                          QString) override
    {
        return refused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CommunitySummary> setMembership(CommunitySummary, CommunityMembershipChange) override
    {
        return refused<CommunitySummary>();
    }
    QCoro::Task<CommunitySummary> updateCover(CommunitySummary, QString) override
    {
        return refused<CommunitySummary>();
    }
};

// A homepage whose first page is shown, its later pages one call each.
struct Homepage
{
    ProviderContainer container{std::vector<Override>{
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        creatorRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<CreatorRepository>(std::make_shared<ReadyCreators>())),
        communityRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<CommunityRepository>(std::make_shared<NoCommunities>())),
    }};
    ProviderSubscription held = container.listen(
        creatorDetailViewModelProvider(kCreatorId),
        [](const AsyncValue<CreatorDetailViewState> &) {});
    CreatorDetailViewModel &model = container.read(creatorDetailViewModelProvider(kCreatorId).notifier());

    qsizetype shown()
    {
        const AsyncValue<CreatorDetailViewState> state =
            container.read(creatorDetailViewModelProvider(kCreatorId));
        return state.hasValue() ? state.value().posts.size() : -1;
    }
    // Everything answers at once, so the page is merged before this returns.
    void nextPage()
    {
        QCoro::Task<> loading = model.loadMorePosts();
        Q_UNUSED(loading);
    }
};

// Times the merge of page `n` (n = 1 is the first one after the homepage's
// own first page), with the n - 1 pages before it untimed.
void mergePageThroughTheViewModel(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        Homepage homepage;
        for (int i = 1; i < n; ++i)
            homepage.nextPage();
        const qsizetype before = homepage.shown();
        const auto started = std::chrono::steady_clock::now();
        homepage.nextPage();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (homepage.shown() != before + kPageSize) {
            state.SkipWithError("the page was not merged");
            return;
        }
    }
    state.SetLabel(QStringLiteral("%1 posts before").arg(qint64(n) * kPageSize).toStdString());
}
BENCHMARK(mergePageThroughTheViewModel)
    ->Arg(1)
    ->Arg(kPages - 1)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

// The bare merge with its position index: page n into the n pages before it.
void mergePageBare(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        FeedPostMerge merged;
        merged.reset(pageOf(0).items);
        for (int i = 1; i < n; ++i)
            merged.merge(pageOf(i).items);
        const auto started = std::chrono::steady_clock::now();
        merged.merge(pageOf(n).items);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        benchmark::DoNotOptimize(merged.items().size());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(mergePageBare)->Arg(1)->Arg(kPages - 1)->UseManualTime()->Iterations(1000)->Unit(
    benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Every iteration frees a whole homepage. Left alone, glibc hands that
    // memory back, and the timed page then pays the page faults of fresh
    // memory that a running app, whose heap stays put, never pays.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
