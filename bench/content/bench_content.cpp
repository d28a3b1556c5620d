// Decoding the two pages the content screens open with: a discovery page of
// 30 posts with 9 assets each, and a comment page of 50 roots with 3 embedded
// replies each. Each is measured as parse plus model decode, and as the bare
// parse of the same text, so the models' own share shows.
#include "app/models/feed/cursor_page.h"
#include "app/models/post/comment_item.h"
#include "app/models/post/feed_post.h"
#include "framework/time/local_time_zone.h"

#include <benchmark/benchmark.h>

using namespace orvat;

namespace {

std::string n(int i)
{
    return std::to_string(i);
}

// Everything varies with i alone, so the same i gives an identical author wherever it is used;
// comment() relies on this for reply_to_author.
Json author(int i)
{
    return {{"id", 5000 + i},
            {"display_name", "旅行者" + n(i)},
            {"avatar_url", "https://cdn.example/avatars/" + n(i) + ".webp"},
            {"is_deleted_user", false}};
}

QByteArray discoveryPage()
{
    Json items = Json::array();
    for (int i = 0; i < 30; ++i) {
        Json assets = Json::array();
        for (int a = 0; a < 9; ++a) {
            // The two addresses differ only by the style query on display_url. With 9 assets in
            // each of 30 posts, the page holds 270 of these objects, so a change here weighs
            // heavily on the text's size.
            assets.push_back({{"asset_id", "as_" + n(i) + "_" + n(a)},
                              {"display_url", "https://cdn.example/p/" + n(i) + "_" + n(a) +
                                                  ".jpg?x-oss-process=style/feed"},
                              {"url", "https://cdn.example/p/" + n(i) + "_" + n(a) + ".jpg"},
                              {"width", 1080},
                              {"height", 1440}});
        }
        // The remainders mix the shapes a post can take: posts 0, 3, ... 27 are creator posts with
        // a creator_id, and odd posts have a community. The rest hold null there. Both arms of
        // those choices are written as Json because the conditional operator needs a common type.
        // comment_count is text while the counts beside it are numbers, so the decoder is given
        // both.
        items.push_back({
            {"id", 100000 + i},
            {"post_type", i % 3 == 0 ? "creator" : "personal"},
            {"author", author(i)},
            {"title", "周末城市漫步：沿河步道与老街咖啡馆 #" + n(i)},
            {"content_preview", "今天天气很好，我们从东门出发，一路走到河边，看到很多人在放风筝。"},
            {"content", "今天天气很好，我们从东门出发，一路走到河边，看到很多人在放风筝。"
                        "傍晚回到老街，找了一家小咖啡馆坐下。"},
            {"cover_display_url", "https://cdn.example/p/" + n(i) + "_0.jpg"},
            {"assets", assets},
            {"asset_count", 9},
            {"topics", Json::array({{{"id", 1}, {"name", "城市"}, {"sort_order", 1}},
                                    {{"id", 2}, {"name", "散步"}, {"sort_order", 2}}})},
            {"community", i % 2 ? Json{{"id", 7}, {"name", "城市漫步"}} : Json()},
            {"creator_id", i % 3 == 0 ? Json(300 + i) : Json()},
            {"location_text", "上海·黄浦"},
            {"show_location", true},
            {"published_at", "2026-11-30T08:15:00.123+08:00"},
            {"view_count", 1000 + i},
            {"like_count", i * 3},
            {"comment_count", "12"},
            {"viewer", {{"is_liked", i % 2 == 0}, {"is_bookmarked", false}}},
            {"is_following", i % 4 == 0},
        });
    }
    const Json envelope = {{"code", 0},
                           {"message", "ok"},
                           {"data",
                            {{"items", items},
                             {"next_cursor", "eyJvZmZzZXQiOjMwfQ"},
                             {"has_more", true},
                             {"comment_presentation", "v2"}}}};
    return toJsonBytes(envelope);
}

// Builds a root when parent is empty, otherwise a reply to that id. A root calls this again for
// its three replies, and a reply never adds replies of its own, so the recursion ends one level
// down.
Json comment(int id, std::optional<int> parent)
{
    Json c = {{"id", id},
              {"author", author(id)},
              {"content", "写得真好，下次也想去这条路线走走看。" + n(id)},
              {"like_count", id % 17},
              {"reply_count", parent ? 0 : 8},
              {"viewer", {{"is_liked", id % 5 == 0}}},
              {"created_at", "2026-11-30T09:20:00+08:00"},
              {"status", "normal"},
              {"presentation_state", "published"},
              {"parent_id", parent ? Json(*parent) : Json()},
              {"reply_to_comment_id", Json()}};
    if (parent) {
        // Comment ids double as author numbers, so this is the same author that the root itself
        // carries.
        c["reply_to_author"] = author(*parent);
    } else {
        Json replies = Json::array();
        for (int r = 1; r <= 3; ++r)
            replies.push_back(comment(id * 10 + r, id));
        c["replies"] = replies;
        // The root claims 8 replies but embeds 3, so the cursor and the flag announce that more
        // can be fetched.
        c["replies_next_cursor"] = "r" + n(id);
        c["replies_has_more"] = true;
    }
    return c;
}

QByteArray commentPage()
{
    Json items = Json::array();
    // The page embeds 200 comments, 50 roots and 150 replies, which stays below the comment_count
    // of 400 given further down.
    for (int i = 1; i <= 50; ++i)
        items.push_back(comment(i, std::nullopt));
    const Json envelope = {
        {"code", 0},
        {"data",
         {{"items", items}, {"next_cursor", "c50"}, {"has_more", true}, {"comment_count", 400}}}};
    return toJsonBytes(envelope);
}

const QByteArray &discoveryText()
{
    // Made on first use and kept for the whole process, so the three discovery benchmarks work on
    // identical bytes and none of them times the making.
    static const QByteArray text = discoveryPage();
    return text;
}

const QByteArray &commentText()
{
    static const QByteArray text = commentPage();
    return text;
}

void BM_ParseDiscoveryPage(benchmark::State &state)
{
    const QByteArray &text = discoveryText();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text));
    // The total over all runs, from which the library works out bytes per second; size() counts
    // UTF-8 bytes, not characters.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseDiscoveryPage)->Unit(benchmark::kMicrosecond);

void BM_DecodeDiscoveryPage(benchmark::State &state)
{
    const QByteArray &text = discoveryText();
    for (auto _ : state) {
        const Json envelope = parseJson(text);
        auto page = CursorPage<FeedPost>::fromJson(envelope.at("data"), &FeedPost::fromJson);
        // Guards the figure: a decoder that dropped posts or assets would otherwise just look
        // faster. The size test comes first, so first() is not reached on an empty list. If the
        // counts in discoveryPage() change, these must change with them.
        if (page.items.size() != 30 || page.items.first().assetUrls.size() != 9)
            state.SkipWithError("discovery page decoded wrongly");
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeDiscoveryPage)->Unit(benchmark::kMicrosecond);

// The models' own share: the same decode from text already parsed.
void BM_DecodeParsedDiscoveryPage(benchmark::State &state)
{
    // Copies the data out of the envelope. at() returns a reference into the parsed temporary,
    // which is gone after this line, so holding a reference here would dangle.
    const Json data = parseJson(discoveryText()).at("data");
    for (auto _ : state)
        benchmark::DoNotOptimize(CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson));
}
BENCHMARK(BM_DecodeParsedDiscoveryPage)->Unit(benchmark::kMicrosecond);

void BM_ParseCommentPage(benchmark::State &state)
{
    const QByteArray &text = commentText();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseCommentPage)->Unit(benchmark::kMicrosecond);

void BM_DecodeCommentPage(benchmark::State &state)
{
    const QByteArray &text = commentText();
    for (auto _ : state) {
        const Json envelope = parseJson(text);
        auto page = CursorPage<CommentItem>::fromJson(envelope.at("data"), &CommentItem::fromJson);
        // Tied to the 50 roots of commentPage() and the 3 replies of comment(). The replies are
        // checked too because they are decoded inside their root and would not change the page's
        // own size.
        if (page.items.size() != 50 || page.items.first().replies.size() != 3)
            state.SkipWithError("comment page decoded wrongly");
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeCommentPage)->Unit(benchmark::kMicrosecond);

void BM_DecodeParsedCommentPage(benchmark::State &state)
{
    const Json data = parseJson(commentText()).at("data");
    // No text is read in this loop, so no byte rate is set; the time is that of building the page
    // and freeing it again.
    for (auto _ : state)
        benchmark::DoNotOptimize(CursorPage<CommentItem>::fromJson(data, &CommentItem::fromJson));
}
BENCHMARK(BM_DecodeParsedCommentPage)->Unit(benchmark::kMicrosecond);

} // namespace

// Written out instead of using BENCHMARK_MAIN because the time zone has to be read before the
// first decode runs. The benchmarks were already registered during static initialization, and
// their texts are made only when one of them first asks.
int main(int argc, char **argv)
{
    // The process reads its time zone as the app's main has it read.
    readLocalTimeZoneOnce();
    // Takes the library's own flags, such as --benchmark_filter, out of argv; it must come before
    // the run for them to have an effect.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
