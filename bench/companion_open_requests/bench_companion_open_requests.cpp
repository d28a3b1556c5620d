// Figures of the workbench's "可接需求" tab, measured offscreen in the
// client's own wiring, signed in as the approved service person 13800000004
// against the stand-in in this process, which holds 1 000 open requests of
// other accounts and serves them over loopback HTTP, 20 a page.
//
// Paging in: the list is scrolled to its end, and asks for each next page
// itself there; the bench waits for each page.
//
// Scrolling: with the profile folded away, to the end and back, one sixth of
// the view per frame, at scale 1 and 2, several runs; the median run (by its
// 95th percentile) is reported. A frame: the bar moves, every event posted
// since is processed, the view paints (target for the 95th percentile:
// 16.7 ms). Also: the card widgets alive at most against the rows in view
// (target: the rows in view plus a few; the bench fails when over).
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "app/components/common/paged_list/orvat_paged_list_view.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/pages/companion/provider/companion_provider_page.h"
#include "app/pages/companion/provider/companion_provider_request_card.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"
#include "companion/companion_machine.h"
#include "companion/companion_market.h"
#include "companion/companion_provider_desk.h"
#include "world/world.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QSize kPageSize(420, 760);
const QString kProviderPhone = QStringLiteral("13800000004");
constexpr int kRequests = 1000;
constexpr int kRuns = 3;
// Beyond the rows in view: the row sliding in and the pool's measuring card.
constexpr int kSpareCards = 3;

// Publishes open requests of the buyers until the service person has
// `total`, of mixed titles, dates, hours, people and places.
int publishOpenRequests(standin::StandinServer &server, int total)
{
    standin::World &world = server.world();
    const auto provider = world.users.byPhone(kProviderPhone);
    if (!provider)
        return 0;
    QList<qint64> buyers;
    for (const char *phone : {"13800000001", "13800000002", "13800000003"})
        if (const auto buyer = world.users.byPhone(QString::fromLatin1(phone)))
            buyers.append(buyer->id);
    if (buyers.isEmpty())
        return 0;
    static const char *titles[] = {"迪士尼乐园一日同游", "外滩城市漫步",
                                   "博物馆讲解陪同，含上海博物馆东馆与历史博物馆两馆联票讲解",
                                   "古镇一日游"};
    static const char *labels[] = {"上海迪士尼乐园", "", "城市漫步", "博物馆"};
    static const char *places[] = {"上海迪士尼度假区", "外滩", "人民广场", ""};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    standin::Database::Transaction transaction(world.db());
    standin::CompanionMachine machine(world, now);
    const int existing =
        int(machine.bookings(provider->id, QStringLiteral("available"), QString()).size());
    standin::CompanionProviderDesk desk(world, now);
    standin::CompanionMarket market(world.db());
    for (int i = existing; i < total; ++i) {
        const qint64 id = desk.publishDemand(buyers[i % buyers.size()], 1 + i % 90);
        auto order = market.booking(id);
        if (!order)
            continue;
        Json &b = *order;
        const qint64 hourMs = 3600 * 1000;
        b["start_at"] = b["start_at"].get<qint64>() + (i % 4) * hourMs;
        b["end_at"] = b["start_at"].get<qint64>() + (2 + i % 7) * hourMs;
        b["duration_minutes"] = 60 * (2 + i % 7);
        b["product_title"] = titles[i % 4];
        b["service_label"] = labels[i % 4];
        b["location_name"] = places[i % 4];
        b["adults"] = 1 + i % 3;
        b["children"] = i % 5 == 0 ? 1 : 0;
        b["provider_income_minor"] = 20000 + 1250 * (i % 17);
        market.save(b);
    }
    const int held =
        int(machine.bookings(provider->id, QStringLiteral("available"), QString()).size());
    transaction.commit();
    return held;
}

int cardsAlive(const QWidget &viewport)
{
    return int(
        viewport.findChildren<CompanionProviderRequestCard *>(Qt::FindDirectChildrenOnly).size());
}

int rowsInView(const OrvatPagedListView &view)
{
    int inView = 0;
    for (QWidget *row : view.rowWidgets())
        if (row->isVisible() && row->geometry().intersects(view.viewport()->rect()))
            ++inView;
    return inView;
}

// Scrolls to the end until the list holds every page: the list asks
// for the next page itself, the bench waits for it untimed.
bool pageInByScrolling(OrvatPagedListView &view)
{
    OrvatPagedListState &state = view.state();
    QScrollBar &bar = *view.verticalScrollBar();
    QElapsedTimer loading;
    loading.start();
    double waited = 0;
    int pages = 1;
    while (state.snapshot().hasMore || state.snapshot().lastPageLoading) {
        const PagedListSnapshot &now = state.snapshot();
        if (now.lastPageFailed) {
            std::fprintf(stderr, "a page failed after %zu requests\n", now.items.size());
            return false;
        }
        if (now.lastPageLoading) {
            const size_t before = now.items.size();
            const double start = nowMs();
            if (!runUntil([&] { return !state.snapshot().lastPageLoading; })) {
                std::fprintf(stderr, "a page did not arrive after %zu requests\n", before);
                return false;
            }
            waited += nowMs() - start;
            if (state.snapshot().items.size() > before)
                ++pages;
            continue;
        }
        if (bar.value() >= bar.maximum()) {
            // At the end with more to come and nothing asked: the list did
            // not page on by itself.
            if (!runUntil([&] { return state.snapshot().lastPageLoading; }, 2s)) {
                std::fprintf(stderr, "the list stopped asking for pages at %zu requests\n",
                             now.items.size());
                return false;
            }
            continue;
        }
        // Straight to the end: the frames are measured below.
        bar.setValue(bar.maximum());
        QCoreApplication::sendPostedEvents();
    }
    std::printf("%zu open requests paged in by scrolling, %d pages, in %.0f ms (%.0f ms of it "
                "waiting for pages)\n",
                state.snapshot().items.size(), pages, double(loading.elapsed()), waited);
    runUntil([] { return false; }, 300ms);
    return true;
}

struct Run
{
    std::vector<double> frames;
    ScrollFrames parts;
    int mostCards = 0;
    int mostInView = 0;
};

Run scrollRun(OrvatPagedListView &view, qreal ratio)
{
    Run run;
    QWidget &viewport = *view.viewport();
    const auto counted = [&] {
        run.mostCards = std::max(run.mostCards, cardsAlive(viewport));
        run.mostInView = std::max(run.mostInView, rowsInView(view));
    };
    run.parts = scriptedScroll(*view.verticalScrollBar(), viewport, ratio, counted);
    run.frames = run.parts.frames;
    // Between runs, what a turn of the event loop would have done (deferred
    // deletes, timers).
    runUntil([] { return false; }, 200ms);
    return run;
}

// Answers false when the card widgets grew beyond the rows in view.
bool scrollBench(OrvatPagedListView &view)
{
    bool withinRows = true;
    std::printf("%-62s %d px tall, %d rows\n", "\"可接需求\" list", view.viewport()->height(),
                view.model()->rowCount());
    for (const qreal ratio : {1.0, 2.0}) {
        const int scale = ratio == 1 ? 1 : 2;
        std::vector<Run> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.push_back(scrollRun(view, ratio));
        std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) {
            return percentile(a.frames, 0.95) < percentile(b.frames, 0.95);
        });
        const Run &mid = runs[runs.size() / 2];
        std::printf("%-62s", "runs' frame p95");
        for (const Run &run : runs)
            std::printf(" %.2f", percentile(run.frames, 0.95));
        std::printf(" ms (median run below)\n");
        char label[128];
        std::snprintf(label, sizeof label, "\"可接需求\" scroll frame p50, scale %d", scale);
        report(label, percentile(mid.frames, 0.5), 0);
        std::snprintf(label, sizeof label, "\"可接需求\" scroll frame p95, scale %d", scale);
        report(label, percentile(mid.frames, 0.95), 16.7);
        std::snprintf(label, sizeof label, "\"可接需求\" scroll frame worst, scale %d", scale);
        report(label, *std::max_element(mid.frames.begin(), mid.frames.end()), 0);
        std::printf("%-62s move %.2f, posted events %.2f, paint %.2f ms (each part's p95); "
                    "window repaint %.2f ms, not counted\n",
                    "\"可接需求\" frame parts", percentile(mid.parts.moves, 0.95),
                    percentile(mid.parts.posted, 0.95), percentile(mid.parts.paints, 0.95),
                    percentile(mid.parts.windowRepaints, 0.95));
        int mostCards = 0;
        int mostInView = 0;
        for (const Run &run : runs) {
            mostCards = std::max(mostCards, run.mostCards);
            mostInView = std::max(mostInView, run.mostInView);
        }
        const bool ok = mostCards <= mostInView + kSpareCards;
        withinRows = withinRows && ok;
        std::printf("%-62s %d card widgets alive at most, %d rows in view at most, %zu frames "
                    "a run %s\n",
                    "\"可接需求\" live rows", mostCards, mostInView, mid.frames.size(),
                    ok ? "ok" : "OVER");
    }
    return withinRows;
}

int measure(standin::StandinServer &server)
{
    const int held = publishOpenRequests(server, kRequests);
    if (held != kRequests) {
        std::fprintf(stderr, "the stand-in holds %d open requests, not %d\n", held, kRequests);
        return 1;
    }
    const auto tokens = signIn(server, kProviderPhone);
    if (!tokens) {
        std::fprintf(stderr, "%s could not sign in\n", qPrintable(kProviderPhone));
        return 1;
    }
    BenchClient client(server, *tokens, kPageSize);
    auto *page = new CompanionProviderPage(client.container());
    client.show(page);
    if (!runUntil(
            [&] { return page->list(0) && !page->list(0)->state().snapshot().firstPageLoading; })) {
        std::fprintf(stderr, "the workbench's first page did not load\n");
        return 1;
    }
    OrvatPagedListView &view = *page->list(0);
    if (view.state().snapshot().firstPageFailed) {
        std::fprintf(stderr, "the workbench's first page failed\n");
        return 1;
    }
    // Scrolling down folds the profile away first: the list then has the page.
    page->tabs()->setHeaderOffset(page->tabs()->headerHeight());
    runUntil([] { return false; }, 100ms);
    if (!pageInByScrolling(view))
        return 1;
    if (int(view.state().snapshot().items.size()) != kRequests) {
        std::fprintf(stderr, "the list holds %zu requests, not %d\n",
                     view.state().snapshot().items.size(), kRequests);
        return 1;
    }
    return scrollBench(view) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, measure);
}
