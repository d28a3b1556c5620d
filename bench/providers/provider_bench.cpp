// Costs of the provider container: reading a live provider, and carrying one
// change through graphs of 1000 providers to their listeners.
#include "framework/state/provider.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

// Times reads and change propagation through a ProviderContainer with Google Benchmark. Each
// benchmark builds its own container, providers and subscriptions before its timing loop, so the
// loop body alone is measured. The propagation benchmarks listen to derived providers, take the
// notifier of the shared rootProvider once, and push a new value per iteration through setState.
// Locals are declared so that subscriptions are destroyed before the container, and the container
// before the providers it was given.
constexpr int kGraphSize = 1000;

// The counters below start at this same 0 and are raised before use, so the first setState already
// carries a changed value.
inline const StateProvider<int> rootProvider(0);
inline const Provider<int> derivedProvider([](Ref &ref) { return ref.watch(rootProvider) + 1; });
inline const ProviderFamily<int, int> squareProvider([](Ref &, const int &n) { return n * n; });
inline const ProviderFamily<int, QString> lengthProvider([](Ref &, const QString &s) {
    return int(s.size());
});

void readLiveProvider(benchmark::State &state)
{
    ProviderContainer c;
    // The first read computes the value outside the loop, leaving the timed reads to find it
    // ready.
    c.read(derivedProvider);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.read(derivedProvider));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(readLiveProvider);

// The same read with the 1000 providers of a live graph in the container.
void readLiveProviderInAGraphOf1000(benchmark::State &state)
{
    // Held by pointer, so each provider keeps its address while the vector grows.
    std::vector<std::unique_ptr<Provider<int>>> graph;
    for (int i = 0; i < kGraphSize; ++i)
        graph.push_back(
            std::make_unique<Provider<int>>([i](Ref &ref) { return ref.watch(rootProvider) + i; }));
    ProviderContainer c;
    std::vector<ProviderSubscription> subs;
    for (auto &p : graph)
        subs.push_back(c.listen(*p, [](const int &) {}));
    // Index 500, whose value is 0 + 500 with the root untouched.
    const Provider<int> &middle = *graph[kGraphSize / 2];
    for (auto _ : state)
        benchmark::DoNotOptimize(c.read(middle));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(readLiveProviderInAGraphOf1000);

// One listened provider watching 1000 live providers, rebuilt each round:
// items are watch calls (subscribing included).
void watch1000InOneBuild(benchmark::State &state)
{
    std::vector<std::unique_ptr<Provider<int>>> sources;
    for (int i = 0; i < kGraphSize; ++i)
        sources.push_back(std::make_unique<Provider<int>>([i](Ref &) { return i; }));
    // Captures sources by reference, so sources has to outlive every rebuild. The total is 0 + 1 +
    // ... + 999 = 499500 each time: the rounds measure rebuilding, not a changing result.
    const Provider<long> sum([&sources](Ref &ref) {
        long total = 0;
        for (const auto &p : sources)
            total += ref.watch(*p);
        return total;
    });
    ProviderContainer c;
    long seen = 0;
    auto sub = c.listen(
        sum, [&](const long &v) { seen = v; }, Fire::Immediately);
    for (auto _ : state)
        c.invalidate(sum);
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * kGraphSize);
}
BENCHMARK(watch1000InOneBuild)->Unit(benchmark::kMicrosecond);

void readFamilyMemberByInt(benchmark::State &state)
{
    ProviderContainer c;
    c.read(squareProvider(12));
    // The family call sits inside the timed expression, so the cost includes making the member for
    // 12 as well as reading its value, 144.
    for (auto _ : state)
        benchmark::DoNotOptimize(c.read(squareProvider(12)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(readFamilyMemberByInt);

void readFamilyMemberByString(benchmark::State &state)
{
    ProviderContainer c;
    // Built once ahead of the loop, so creating the string is not timed; the value read is its
    // length, 22.
    const QString key = QStringLiteral("conversation:c2c:10086");
    c.read(lengthProvider(key));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.read(lengthProvider(key)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(readFamilyMemberByString);

void setStateWithOneListener(benchmark::State &state)
{
    ProviderContainer c;
    int heard = 0;
    // The callback writes to heard by reference, so heard is declared before the subscription and
    // outlives it.
    auto sub = c.listen(rootProvider, [&](const int &) { ++heard; });
    auto &root = c.read(rootProvider.notifier());
    int i = 0;
    for (auto _ : state)
        root.setState(++i);
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(setStateWithOneListener);

// p0 <- p1 <- ... <- p999, the last one listened: one change rebuilds all 1000.
void chainPropagation(benchmark::State &state)
{
    std::vector<std::unique_ptr<Provider<int>>> chain;
    chain.push_back(
        std::make_unique<Provider<int>>([](Ref &ref) { return ref.watch(rootProvider); }));
    for (int i = 1; i < kGraphSize; ++i) {
        // Points at the provider itself, not at the vector's slot: push_back may move the
        // unique_ptr, but the captured address stays valid.
        const Provider<int> *previous = chain.back().get();
        chain.push_back(std::make_unique<Provider<int>>(
            [previous](Ref &ref) { return ref.watch(*previous) + 1; }));
    }
    ProviderContainer c;
    int last = 0;
    // Listening to the end is enough, as each link watches the one before it. A root of 5 arrives
    // here as 5 + 999 = 1004.
    auto sub = c.listen(*chain.back(), [&](const int &v) { last = v; });
    auto &root = c.read(rootProvider.notifier());
    int i = 0;
    for (auto _ : state)
        root.setState(++i);
    benchmark::DoNotOptimize(last);
    state.SetItemsProcessed(state.iterations() * kGraphSize);
}
BENCHMARK(chainPropagation)->Unit(benchmark::kMicrosecond);

// 1000 providers watch the root, each with its own listener.
void fanOutPropagation(benchmark::State &state)
{
    std::vector<std::unique_ptr<Provider<int>>> fan;
    for (int i = 0; i < kGraphSize; ++i)
        fan.push_back(
            std::make_unique<Provider<int>>([i](Ref &ref) { return ref.watch(rootProvider) + i; }));
    ProviderContainer c;
    long sum = 0;
    std::vector<ProviderSubscription> subs;
    // With the root at 1, the listeners receive 1 to 1000, adding 500500 to sum.
    for (auto &p : fan)
        subs.push_back(c.listen(*p, [&](const int &v) { sum += v; }));
    auto &root = c.read(rootProvider.notifier());
    int i = 0;
    for (auto _ : state)
        root.setState(++i);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kGraphSize);
}
BENCHMARK(fanOutPropagation)->Unit(benchmark::kMicrosecond);

// 1000 providers select the parity of the root: a change of the root that
// keeps the parity checks all 1000 and rebuilds none.
void fanOutSelectUnchanged(benchmark::State &state)
{
    std::vector<std::unique_ptr<Provider<int>>> fan;
    for (int i = 0; i < kGraphSize; ++i)
        fan.push_back(std::make_unique<Provider<int>>([i](Ref &ref) {
            return ref.watch(rootProvider.select([](const int &v) { return v % 2; })) + i;
        }));
    ProviderContainer c;
    std::vector<ProviderSubscription> subs;
    for (auto &p : fan)
        subs.push_back(c.listen(*p, [](const int &) {}));
    auto &root = c.read(rootProvider.notifier());
    int i = 0;
    for (auto _ : state) {
        // Steps of two give 2, 4, 6: the root differs every time while the selected parity stays
        // at the initial 0.
        i += 2;
        root.setState(i);
    }
    state.SetItemsProcessed(state.iterations() * kGraphSize);
}
BENCHMARK(fanOutSelectUnchanged)->Unit(benchmark::kMicrosecond);

// A grid of 10 layers x 100: each provider watches three of the layer above.
void layeredPropagation(benchmark::State &state)
{
    constexpr int width = 100;
    // 1000 / 100 = 10 layers. The width has to divide kGraphSize, or the item count below would no
    // longer match the providers built.
    constexpr int layers = kGraphSize / width;
    std::vector<std::unique_ptr<Provider<int>>> all;
    // Borrowed pointers to the last finished layer; ownership stays in all.
    std::vector<const Provider<int> *> above;
    for (int x = 0; x < width; ++x) {
        all.push_back(
            std::make_unique<Provider<int>>([x](Ref &ref) { return ref.watch(rootProvider) + x; }));
        above.push_back(all.back().get());
    }
    for (int layer = 1; layer < layers; ++layer) {
        std::vector<const Provider<int> *> current;
        for (int x = 0; x < width; ++x) {
            const Provider<int> *a = above[x];
            const Provider<int> *b = above[(x + 1) % width];
            // Wrapping keeps the three inputs distinct and in range at the edge: x = 95 watches
            // 95, 96 and 2.
            const Provider<int> *d = above[(x + 7) % width];
            all.push_back(std::make_unique<Provider<int>>([a, b, d](Ref &ref) {
                // Without the modulo, values would roughly triple per layer, by 3^9 = 19683 at the
                // bottom, and a root of 110000 would overflow int.
                return (ref.watch(*a) + ref.watch(*b) + ref.watch(*d)) % 1000003;
            }));
            current.push_back(all.back().get());
        }
        // Replaced only once the layer is complete, so that no provider watches a neighbour in its
        // own layer.
        above = current;
    }
    ProviderContainer c;
    std::vector<ProviderSubscription> subs;
    // Now the bottom layer. Its 100 listeners reach the whole grid, since each provider above is
    // watched by three below.
    for (const Provider<int> *p : above)
        subs.push_back(c.listen(*p, [](const int &) {}));
    auto &root = c.read(rootProvider.notifier());
    int i = 0;
    for (auto _ : state)
        root.setState(++i);
    // Counts one item per provider, not per watch: the grid has 100 + 900 * 3 = 2800 watches.
    state.SetItemsProcessed(state.iterations() * kGraphSize);
}
BENCHMARK(layeredPropagation)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Removes the flags it recognises from argc and argv, so it has to run before the check for
    // leftovers, which ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
