// The interaction overlay at the size a long session reaches: 1 000 touched
// posts. `load` merging one fetched page of 30 into it (target < 0.2 ms), and
// `resolve` over 1 000 listed posts, half of them touched (target < 0.5 ms).
#include "app/stores/post/post_interaction_coordinator.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

constexpr int kOverlay = 1000;
constexpr int kPage = 30;

// Everything but the like count follows from the id, so two posts made with the same id differ
// only in `likes`.
FeedPost post(qint64 id, qint64 likes)
{
    FeedPost p;
    p.id = id;
    p.title = QStringLiteral("周末去湖边拍日落 第%1篇").arg(id);
    p.contentPreview = QStringLiteral("傍晚的光线很柔和，随手拍了几张，分享给大家。");
    p.content = p.contentPreview.repeated(4);
    p.author.id = 1000 + id % 6;
    p.author.displayName = QStringLiteral("创作者%1").arg(id % 6);
    p.author.avatarUrl =
        QStringLiteral("http://127.0.0.1:48631/media/images/avatar-%1").arg(id % 6);
    for (int i = 0; i < 9; ++i)
        p.assetUrls.append(
            QStringLiteral("http://127.0.0.1:48631/media/images/p%1-%2").arg(id).arg(i));
    // Must match the nine URLs appended above.
    p.assetCount = 9;
    p.likeCount = likes;
    p.commentCount = id % 17;
    return p;
}

// Takes the page by value so that it lives in the coroutine's frame, and finishes without waiting
// on anything.
QCoro::Task<CursorPage<FeedPost>> answered(CursorPage<FeedPost> page)
{
    co_return page;
}

// Members are built in this order and destroyed in reverse: the subscription is in place before
// the coordinator is fetched, and the container outlives both.
struct World
{
    ProviderContainer container;
    ProviderSubscription held =
        container.listen(postInteractionCoordinatorProvider, [](const PostInteractionState &) {});
    PostInteractionCoordinator &coordinator =
        container.read(postInteractionCoordinatorProvider.notifier());

    World()
    {
        // Touches posts 1 to 1 000, each with as many likes as its id.
        for (qint64 id = 1; id <= kOverlay; ++id)
            coordinator.refreshed(post(id, id));
    }
};

void loadPageIntoOverlayOf1000(benchmark::State &state)
{
    World world;
    QList<CursorPage<FeedPost>> pages;
    // 1 000 / 30 gives 33 full pages, covering ids 1 to 990; the last ten posts are in no page.
    // Likes from 5 000 up differ from the 1 to 1 000 the overlay starts with, so a page brings
    // changed values.
    for (int p = 0; p < kOverlay / kPage; ++p) {
        CursorPage<FeedPost> page;
        for (int i = 0; i < kPage; ++i)
            page.items.append(post(p * kPage + i + 1, 5000 + i));
        pages.append(page);
    }
    qsizetype next = 0;
    for (auto _ : state) {
        // The fetch has already answered: what is measured is the merge.
        QCoro::Task<CursorPage<FeedPost>> load =
            world.coordinator.load(answered(pages.at(next)), postsOfPage);
        // Goes back to the first page after the 33rd, however many iterations the library runs.
        next = (next + 1) % pages.size();
        benchmark::DoNotOptimize(load);
    }
    // Every loaded id is already in the overlay, so merging must leave 1 000 entries. Another size
    // would mean the loop had timed a growing or shrinking overlay.
    if (world.container.read(postInteractionCoordinatorProvider).posts.size() != kOverlay)
        state.SkipWithError("the overlay changed size");
    state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(loadPageIntoOverlayOf1000)->Unit(benchmark::kMicrosecond);

void resolve1000Posts(benchmark::State &state)
{
    World world;
    QList<FeedPost> listed;
    // Ids 501 to 1 500: the first 500 are in the overlay, the other 500 are not, so both outcomes
    // of the lookup weigh equally.
    for (qint64 id = kOverlay / 2 + 1; id <= kOverlay / 2 + kOverlay; ++id)
        listed.append(post(id, 1));
    // Read once before the loop, so the provider lookup is not part of the time.
    const PostInteractionState overlay = world.container.read(postInteractionCoordinatorProvider);
    for (auto _ : state) {
        // Built anew in each iteration, so allocating and freeing the result list counts towards
        // the figure.
        QList<FeedPost> shown;
        shown.reserve(listed.size());
        for (const FeedPost &p : listed)
            shown.append(overlay.resolve(p));
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * kOverlay);
}
BENCHMARK(resolve1000Posts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
