// Figures of the user's collection lists, measured offscreen with the
// stand-in's REST service in this process, signed in as 13800000001 of the
// large seed (1 000 own posts, 1 000 followed creators).
//
// Appending: a collection list takes pages of 20 one by one; the time of
// appending page 50 (20 items onto 980) is compared with page 2 (20 onto 20).
// Target: page 50 within twice page 2 (the kept key set makes a page cost its
// own length).
//
// Scrolling: "我的动态" (the "全部" tab) and "我的关注", each paged in through
// its own list, are scrolled to the end and back, one sixth of the view per
// frame, at scale 1 and 2. Figures: the 95th percentile frame (scroll, place
// the pooled rows, paint; target 16.7 ms), the worst, and the row widgets
// alive at most against the rows in view.
#include "app/components/common/paged_list/orvat_paged_list_view.h"
#include "app/pages/mine_collection/mine_collection_bodies.h"
#include "app/pages/mine_collection/mine_collection_page.h"
#include "app/viewmodels/mine_collection/paged_collection_state.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "framework/async/spawn.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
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

struct Item
{
    QString id;
    QString text;
};

QCoro::Task<CursorPage<Item>> syntheticPage(std::optional<QString> cursor)
{
    const int index = cursor ? cursor->toInt() : 0;
    CursorPage<Item> page;
    for (int i = 0; i < 20; ++i) {
        const int id = index * 20 + i + 1;
        page.items.append({QString::number(id), QStringLiteral("第 %1 条").arg(id)});
    }
    page.nextCursor = QString::number(index + 1);
    page.hasMore = index < 49;
    co_return page;
}

// The state's own work per page: the loads answer at once, so what is timed
// is the merge of the page into what is held.
void appendBench()
{
    std::vector<double> second;
    std::vector<double> fiftieth;
    for (int run = 0; run < 30; ++run) {
        PagedCollectionSources<Item> sources;
        sources.load = [](std::optional<QString> cursor) { return syntheticPage(cursor); };
        sources.key = [](const Item &item) { return item.id; };
        PagedCollectionState<Item> state(sources);
        PagedCollectionReload first;
        first.restoreSaved = true;
        spawn(state.reload(first), QStringLiteral("bench.first"));
        for (int index = 1; index < 50; ++index) {
            QElapsedTimer timer;
            timer.start();
            spawn(state.loadMore(), QStringLiteral("bench.more"));
            const double us = double(timer.nsecsElapsed()) / 1e3;
            if (index == 1)
                second.push_back(us);
            if (index == 49)
                fiftieth.push_back(us);
        }
        if (state.heldItems().size() != 1000)
            std::fprintf(stderr, "the list lost items: %zu\n", state.heldItems().size());
    }
    const double two = median(second);
    const double fifty = median(fiftieth);
    report("append page 2 (20 items onto 20), median", two, 0, "us");
    report("append page 50 (20 items onto 980), median", fifty, 2 * two, "us");
}

template <typename Item> bool pageIn(PagedCollection<Item> &list, int expected, const char *name)
{
    PagedCollectionState<Item> &state = list.state();
    if (!runUntil([&] { return !state.isLoading() && !state.isRefreshing(); })) {
        std::fprintf(stderr, "%s: the first page did not load\n", name);
        return false;
    }
    QElapsedTimer loading;
    loading.start();
    while (state.hasMore()) {
        const size_t before = state.heldItems().size();
        spawn(state.loadMore(), QStringLiteral("bench.more"));
        if (!runUntil([&] {
                return !state.isLoadingMore() &&
                       (state.heldItems().size() != before || !state.hasMore());
            })) {
            std::fprintf(stderr, "%s: a page did not load\n", name);
            return false;
        }
    }
    std::printf("%s: %zu items paged in in %.0f ms\n", name, state.heldItems().size(),
                double(loading.elapsed()));
    if (int(state.heldItems().size()) < expected)
        std::fprintf(stderr, "%s: fewer items than the seed holds\n", name);
    runUntil([] { return false; }, 300ms);
    return true;
}

void scrollBench(PagedCollectionFrame &list, const char *name)
{
    OrvatPagedListView *view = list.listView();
    QWidget &viewport = *view->viewport();
    QScrollBar *bar = view->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostRows = 0;
        int mostInView = 0;
        const auto counted = [&] {
            mostRows = std::max(mostRows, int(view->rowWidgets().size()));
            int inView = 0;
            for (QWidget *row : view->rowWidgets()) {
                if (row->isVisible() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            }
            mostInView = std::max(mostInView, inView);
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        const bool one = ratio == 1;
        char label[128];
        std::snprintf(label, sizeof label, "%s scroll frame p95, scale %d", name, one ? 1 : 2);
        report(label, percentile(frames, 0.95), 16.7);
        std::snprintf(label, sizeof label, "%s scroll frame worst, scale %d", name, one ? 1 : 2);
        report(label, *std::max_element(frames.begin(), frames.end()), 0);
        std::printf("%-62s %d row widgets alive at most, %d rows in view at most, %zu frames\n",
                    name, mostRows, mostInView, frames.size());
    }
}

void pagesBench(standin::StandinServer &server)
{
    const auto tokens = signIn(server, QStringLiteral("13800000001"));
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    {
        BenchClient client(server, *tokens, kPageSize);
        auto *page = new MineCollectionPage(client.container(),
                                            mineCollectionConfig(MineCollectionKind::posts));
        client.show(page);
        auto *body = qobject_cast<MinePostsBody *>(page->body());
        if (!runUntil([&] { return body->list(0) != nullptr; })) {
            std::fprintf(stderr, "the posts tab did not open\n");
            return;
        }
        if (pageIn(*body->list(0), 1000, "\"我的动态\""))
            scrollBench(*body->list(0), "\"我的动态\"");
    }
    {
        BenchClient client(server, *tokens, kPageSize);
        auto *page = new MineCollectionPage(
            client.container(), mineCollectionConfig(MineCollectionKind::followedCreators));
        client.show(page);
        auto *body = qobject_cast<MineCreatorsBody *>(page->body());
        if (pageIn(*body->list(), 1000, "\"我的关注\""))
            scrollBench(*body->list(), "\"我的关注\"");
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, true, [](standin::StandinServer &server) {
        appendBench();
        pagesBench(server);
        return 0;
    });
}
