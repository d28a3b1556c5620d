// The post media loader's bookkeeping for 10 000 acquire/release pairs
// (target < 5 ms each run): rows that come and go before their frame ends
// (each request queued and cancelled), a fling that queues 10 000 posts
// before dropping them all, and rows of posts already cached.
#include "app/api/post/post_media_repository.h"
#include "app/stores/post/post_media_loader.h"
#include "framework/async/virtual_clock.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

constexpr int kPairs = 10'000;

// Answers at once with one picture per post.
class AnsweringRepository final : public PostMediaRepository
{
public:
    QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> postIds) override
    {
        // One set per requested id, in the order asked, with no suspension on the way.
        QList<PostMediaSet> sets;
        for (qint64 id : postIds) {
            PostMediaSet set;
            set.postId = id;
            set.available = true;
            set.imageTotal = 1;
            set.complete = true;
            set.images.append({QStringLiteral("a%1").arg(id), QStringLiteral("https://img/t"),
                               QString(), QString()});
            sets.append(set);
        }
        co_return sets;
    }
    QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override
    {
        PostMediaSet set;
        set.postId = postId;
        co_return set;
    }
};

// The loader's initializer uses `clock`, so `clock` must stay declared first. Virtual time moves
// only through advance(), which lets each benchmark decide when a delayed batch comes due.
struct World
{
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<PostMediaLoader> loader =
        std::make_shared<PostMediaLoader>(std::make_shared<AnsweringRepository>(), clock);
};

void pairsCancelledBeforeTheirFrame(benchmark::State &state)
{
    World world;
    // Never reset between iterations, so each acquire names a post the loader has not seen and
    // can't be answered from its cache.
    qint64 next = 1;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i, ++next) {
            // Acquire and release happen at the same virtual time, so the batch delay can't run
            // out between them.
            SharedTask<PostMediaSet> media = world.loader->acquire(next);
            world.loader->release(next);
            benchmark::DoNotOptimize(media);
        }
    }
    // After the timed loop, one batch delay passes so that a step still waiting comes due before
    // the world is torn down.
    world.clock->advance(PostMediaLoader::batchDelay);
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(pairsCancelledBeforeTheirFrame)->Unit(benchmark::kMillisecond);

void allQueuedThenAllDropped(benchmark::State &state)
{
    World world;
    qint64 next = 1;
    // Holds the tasks until their posts are released. Reserving up front keeps the list's growth
    // out of the first iteration's time.
    QList<SharedTask<PostMediaSet>> held;
    held.reserve(kPairs);
    for (auto _ : state) {
        const qint64 first = next;
        for (int i = 0; i < kPairs; ++i)
            held.append(world.loader->acquire(next++));
        // Releases exactly the ids queued above: 1 to 10 000 in the first iteration, 10 001 to 20
        // 000 in the second.
        for (qint64 id = first; id < next; ++id)
            world.loader->release(id);
        held.clear();
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(allQueuedThenAllDropped)->Unit(benchmark::kMillisecond);

void pairsOfCachedPosts(benchmark::State &state)
{
    World world;
    const int cached = PostMediaLoader::maxCacheEntries;
    // Fills the cache before timing. These posts are not released, so their requests are still
    // wanted when the batches run.
    for (qint64 id = 1; id <= cached; ++id)
        world.loader->acquire(id);
    // One step per full batch and one more, because the division rounds down: with 100 posts in
    // batches of 30 it would give 3, and the fourth step takes the last 10.
    for (int frame = 0; frame < cached / PostMediaLoader::maxBatchSize + 1; ++frame)
        world.clock->advance(PostMediaLoader::batchDelay);
    // Tests post 1 as a sample. SkipWithError marks the run as failed and makes the timed loop
    // below end without an iteration.
    if (!world.loader->acquire(1).isDone())
        state.SkipWithError("the posts were not cached");
    qint64 next = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            // Cycles through ids 1 to `cached`: when `next` is cached - 1 the id is `cached`, and
            // the following one is 1 again, so no id falls outside the filled range.
            const qint64 id = next++ % cached + 1;
            SharedTask<PostMediaSet> media = world.loader->acquire(id);
            world.loader->release(id);
            benchmark::DoNotOptimize(media);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(pairsOfCachedPosts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
