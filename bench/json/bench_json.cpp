// Decoding a feed page of about 1 MB: parsing, and parsing plus reading every
// post's fields the way a model decoder does.
#include "framework/json/json.h"

#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

// Appends posts until their serialized sizes add up to targetBytes, then wraps them in the
// envelope. Separators and the envelope are not in the sum, and a target of 0 gives an empty items
// array.
QByteArray feedDocument(qsizetype targetBytes)
{
    Json items = Json::array();
    qsizetype size = 0;
    for (int i = 0; size < targetBytes; ++i) {
        Json post = {
            {"id", 100000 + i},
            {"title", "周末城市漫步：沿河步道与老街咖啡馆 #" + std::to_string(i)},
            {"content", std::string(20, 'x') + "今天天气很好，我们从东门出发，一路走到河边，"
                                               "看到很多人在放风筝。"},
            {"author",
             {{"id", std::to_string(5000 + i)},
              {"nickname", "旅行者" + std::to_string(i)},
              {"avatar_url", "https://cdn.example/avatars/" + std::to_string(i) + ".webp"}}},
            {"images", Json::array({"https://cdn.example/p/" + std::to_string(i) + "_1.jpg",
                                    "https://cdn.example/p/" + std::to_string(i) + "_2.jpg"})},
            {"like_count", i * 3},
            {"comment_count", "12"},
            {"liked", i % 2 == 0},
            {"created_at", "2026-11-30T08:15:00.123Z"},
            {"topics", Json::array({{{"id", 1}, {"name", "城市"}}, {{"id", 2}, {"name", "散步"}}})},
        };
        // Measured before the move below, after which post no longer holds its content.
        size += static_cast<qsizetype>(post.dump().size());
        items.push_back(std::move(post));
    }
    Json envelope = {{"code", 0},
                     {"message", "ok"},
                     {"data", {{"items", items}, {"next_cursor", "abc"}, {"has_more", true}}}};
    return toJsonBytes(envelope);
}

// Built on the first call and shared by both benchmarks, which take it before their timed loops so
// that building it is not measured.
const QByteArray &document()
{
    static const QByteArray doc = feedDocument(1024 * 1024);
    return doc;
}

void BM_ParseFeed(benchmark::State &state)
{
    const QByteArray &doc = document();
    // DoNotOptimize keeps the compiler from dropping a parse whose result goes unused. The result
    // is destroyed within the iteration, so freeing it is timed too.
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(doc));
    state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_ParseFeed)->Unit(benchmark::kMillisecond);

void BM_ParseAndReadFeed(benchmark::State &state)
{
    const QByteArray &doc = document();
    for (auto _ : state) {
        const Json root = parseJson(doc);
        qint64 likes = 0;
        QString last;
        // The keys read here must stay among those feedDocument writes, with like_count a number.
        for (const auto &post : root["data"]["items"]) {
            likes += post["like_count"].get<qint64>();
            // Assigned anew for each post, so only the last title and nickname remain, yet every
            // post pays for both conversions.
            last = post["title"].get<QString>();
            last += post["author"]["nickname"].get<QString>();
        }
        benchmark::DoNotOptimize(likes);
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_ParseAndReadFeed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
