// Figures of a bookmark group's detail page, measured offscreen with the
// stand-in's REST service in this process and the client's own providers:
//
// The large account's group of 1 000 bookmarks is opened and paged in to the
// end; then its one list is scrolled top to bottom and back in steps, each
// step painted at scale 1 and then 2. Figures: the 95th percentile and the
// worst frame (scroll, place the pooled rows, paint), the most row widgets
// alive against the rows in view, and the cost of appending one page of 20
// to a list of 20 and to one of 1 000 (state and rows together).
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/pages/bookmark_group/bookmark_detail_row_widget.h"
#include "app/pages/bookmark_group/bookmark_group_detail_page.h"
#include "app/viewmodels/bookmark_group/bookmark_group_detail_state.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "social/large_seed.h"
#include "standin_server.h"
#include "standin_sign_in.h"
#include "world/world.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QSize kPageSize(420, 760);

QList<FeedPost> syntheticPage(qint64 firstId)
{
    QList<FeedPost> posts;
    for (qint64 id = firstId; id < firstId + 20; ++id) {
        FeedPost post;
        post.id = id;
        post.title = QStringLiteral("第 %1 条收藏").arg(id);
        posts.append(post);
    }
    return posts;
}

// The median cost of appending one page of 20 to a list already `length` long.
double appendCost(BenchClient &client, const QString &groupId, int length)
{
    std::vector<double> costs;
    for (int round = 0; round < 15; ++round) {
        auto *page = new BookmarkGroupDetailPage(client.container(), groupId);
        client.show(page);
        BookmarkGroupDetailState &state = page->state();
        // Far above the seeded ids, so every post is new.
        qint64 next = 10'000'000;
        while (state.posts().size() < length) {
            state.appendPage(syntheticPage(next));
            next += 20;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QElapsedTimer timer;
        timer.start();
        state.appendPage(syntheticPage(next));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        costs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(costs.begin(), costs.end());
    return costs[costs.size() / 2];
}

void scrollBench(standin::StandinServer &server)
{
    const auto owner = server.world().users.byPhone(standin::kLargeSeedPhone);
    const auto tokens = signIn(server, standin::kLargeSeedPhone);
    if (!owner || !tokens) {
        std::fprintf(stderr, "the large account or its sign-in failed\n");
        return;
    }
    QString groupId;
    for (const auto &group : server.world().content.bookmarkGroups.view(owner->id).groups) {
        if (group.name == QStringLiteral("千条收藏"))
            groupId = group.id;
    }
    if (groupId.isEmpty()) {
        std::fprintf(stderr, "the large bookmark group is missing\n");
        return;
    }
    BenchClient client(server, *tokens, kPageSize);
    auto *page = new BookmarkGroupDetailPage(client.container(), groupId);
    client.show(page);
    BookmarkGroupDetailState &state = page->state();
    if (!runUntil([&] { return !state.loading() && !state.posts().isEmpty(); })) {
        std::fprintf(stderr, "the group did not load: %s\n",
                     qPrintable(state.loadError().value_or(QStringLiteral("no answer"))));
        return;
    }
    QElapsedTimer loading;
    loading.start();
    while (state.hasMore()) {
        const qsizetype before = state.posts().size();
        page->loadMore();
        if (!runUntil([&] { return !state.loadingMore() && state.posts().size() != before; })) {
            std::fprintf(stderr, "a page did not load\n");
            break;
        }
    }
    std::printf("group of 1000 bookmarks: %lld shown, paged in in %.0f ms\n",
                qint64(state.posts().size()), double(loading.elapsed()));
    runUntil([] { return false; }, 200ms);

    OrvatPagedList<BookmarkDetailRow> *list = page->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostAlive = 0;
        int mostInView = 0;
        const auto counted = [&] {
            int inView = 0;
            for (BookmarkDetailRowWidget *row : page->rowWidgets())
                if (row->geometry().intersects(viewport.rect()))
                    ++inView;
            mostAlive =
                std::max(mostAlive, int(page->findChildren<BookmarkDetailRowWidget *>().size()));
            mostInView = std::max(mostInView, inView);
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        std::printf("%-62s %d row widgets alive at most, %d rows in view at most "
                    "(target: alive <= rows in view + 4) %s\n",
                    one ? "row widgets, scale 1" : "row widgets, scale 2", mostAlive, mostInView,
                    mostAlive <= mostInView + 4 ? "ok" : "OVER");
        std::printf("%-62s %zu frames\n", "", frames.size());
    }

    // A group the service does not know: its reads bring nothing that could
    // replace the synthetic pages.
    const QString none = QStringLiteral("bench-none");
    const double at20 = appendCost(client, none, 20);
    const double at1000 = appendCost(client, none, 1000);
    report("one page of 20 appended to 20 rows (median)", at20, 0);
    report("one page of 20 appended to 1000 rows (median)", at1000, 0);
    std::printf("%-62s %.1fx (target: about 1x, under 2x) %s\n", "append at 1000 against at 20",
                at1000 / std::max(at20, 1e-6), at1000 < 2 * std::max(at20, 0.05) ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, true, [](standin::StandinServer &server) {
        scrollBench(server);
        return 0;
    });
}
