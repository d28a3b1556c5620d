// Figures of the search results, measured offscreen with the stand-in's REST
// service in this process, signed in as the large seed's account.
//
// Merging: the held results of the "内容" tab take pages of 20 one by one
// (the 1 000 works of "千篇"); the time of merging page 50 into the 980
// held items is compared with merging page 1's 20 into none. Target: page 50
// within twice page 1 (the id map makes a page cost its own length).
//
// Scrolling: with all 1 000 results paged in, the list is scrolled to the end
// and back, one sixth of the view per frame, at scale 1 and 2. Figures: the
// 95th percentile frame (scroll, place the pooled rows, paint; target 16.7
// ms), the worst, the row widgets alive and the highlight layouts made on the
// way back up (target 0: every one came from the cache).
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/search/search_highlight_layout.h"
#include "app/models/search/search_results_data.h"
#include "app/pages/search/search_results_tab.h"
#include "app/viewmodels/search/search_results_tab_state.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "social/large_seed.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QSize kPageSize(420, 760);

SearchResultsData syntheticPage(int index)
{
    SearchResultsData page;
    page.keyword = QStringLiteral("千篇");
    page.scope = SearchScope::content;
    CursorPage<FeedPost> posts;
    for (int i = 0; i < 20; ++i) {
        FeedPost post;
        post.id = index * 20 + i + 1;
        post.title = QStringLiteral("第 %1 篇").arg(post.id);
        post.content = QStringLiteral("千篇作品之一：第 %1 篇。").arg(post.id);
        posts.items.append(post);
    }
    posts.nextCursor = QString::number(index + 1);
    posts.hasMore = index < 49;
    page.contents = posts;
    return page;
}

void mergeBench()
{
    std::vector<double> first;
    std::vector<double> fiftieth;
    for (int run = 0; run < 30; ++run) {
        HeldSearchResults held;
        for (int index = 0; index < 50; ++index) {
            SearchResultsData page = syntheticPage(index);
            QElapsedTimer timer;
            timer.start();
            if (index == 0)
                held = HeldSearchResults(std::move(page));
            else
                held.merge(std::move(page), SearchScope::content);
            const double us = double(timer.nsecsElapsed()) / 1e3;
            if (index == 0)
                first.push_back(us);
            if (index == 49)
                fiftieth.push_back(us);
        }
        if (held.data().contents->items.size() != 1000)
            std::fprintf(stderr, "the merge lost items\n");
    }
    const double one = median(first);
    const double fifty = median(fiftieth);
    report("merge page 1 (20 items into none), median", one, 0, "us");
    report("merge page 50 (20 items into 980), median", fifty, 2 * one, "us");
}

void scrollBench(standin::StandinServer &server)
{
    const auto tokens = signIn(server, standin::kLargeSeedPhone);
    if (!tokens) {
        std::fprintf(stderr, "the large account could not sign in\n");
        return;
    }
    BenchClient client(server, *tokens, kPageSize);
    auto *tab = new SearchResultsTab(client.container(), SearchScope::content);
    client.show(tab);
    tab->setKeyword(QStringLiteral("千篇"));
    SearchResultsTabState &state = tab->state();
    if (!runUntil([&] { return state.results().has_value() && !state.isLoading(); })) {
        std::fprintf(stderr, "the first page did not load\n");
        return;
    }
    QElapsedTimer loading;
    loading.start();
    while (state.footer() == SearchResultsTabState::Footer::more ||
           state.footer() == SearchResultsTabState::Footer::loading) {
        const qsizetype before = state.results()->data().contents->items.size();
        spawn(state.loadMore(), QStringLiteral("bench.more"));
        if (!runUntil([&] {
                return !state.isLoadingMore() &&
                       state.results()->data().contents->items.size() != before;
            })) {
            std::fprintf(stderr, "a page did not load\n");
            break;
        }
    }
    std::printf("\"千篇\" in \"内容\": %lld results paged in in %.0f ms\n",
                qint64(state.results()->data().contents->items.size()), double(loading.elapsed()));
    runUntil([] { return false; }, 300ms);

    OrvatPagedListView *list = tab->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostRows = 0;
        qint64 madeBefore = 0;
        // Highlight layouts are counted from the bottom on: going back up
        // must reuse what the way down made.
        bool atBottom = false;
        const auto counted = [&] {
            mostRows = std::max(mostRows, int(tab->rowWidgets().size()));
            if (!atBottom && bar->value() == bar->maximum()) {
                atBottom = true;
                madeBefore = SearchHighlightLayout::layoutsMade();
            }
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        std::printf("%-62s %d row widgets in use at most, %lld highlight layouts made on the "
                    "way back up (target 0), %zu frames\n",
                    one ? "scale 1:" : "scale 2:", mostRows,
                    SearchHighlightLayout::layoutsMade() - madeBefore, frames.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, true, [](standin::StandinServer &server) {
        mergeBench();
        scrollBench(server);
        return 0;
    });
}
