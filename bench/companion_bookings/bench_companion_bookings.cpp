// Figures of the booking list ("我的预约", the "全部" tab), measured offscreen
// in the client's own wiring, signed in against the stand-in in this
// process. The pages come from an overridden page read that answers at once
// with 20 of 1 000 orders of mixed states, so the figures are the list's own.
//
// Paging in: every page loaded through the list until no cursor is left.
//
// Scrolling: to the end and back, one sixth of the view per frame, at scale 1
// and 2. Figures: the 95th percentile frame (scroll, place the pooled cards,
// paint, and the posted events of that turn; target 16.7 ms), the worst, the
// card widgets alive at most against the cards in view (target: the rows in
// view plus a few), how many rows were bound to another booking, and the card
// buttons that carry a style sheet of their own (target: none).
#include "app/api/companion/companion_bookings_provider.h"
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "app/components/common/paged_list/orvat_paged_list_view.h"
#include "app/pages/companion/bookings/companion_booking_row.h"
#include "app/pages/companion/bookings/companion_bookings_page.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <cstdio>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QSize kPageSize(420, 760);
constexpr int kOrders = 1000;
constexpr int kPerPage = 20;

Json orderJson(int index)
{
    static const char *statuses[] = {"MATCHING",  "CANDIDATE_HELD", "AWAITING_PAYMENT",
                                     "BOOKED",    "IN_SERVICE",     "AWAITING_COMPLETION",
                                     "COMPLETED", "CANCELLED",      "CLOSED"};
    static const char *titles[] = {"上海迪士尼一日陪玩", "外滩城市漫步", "博物馆讲解陪同",
                                   "古镇一日游"};
    const int id = 100000 + index;
    Json order = {
        {"id", std::to_string(id)},
        {"version", 3},
        {"status", statuses[index % 9]},
        {"viewer_role", "buyer"},
        {"service_type", "shanghai_disney"},
        {"product_title", titles[index % 4]},
        {"product_id", "p" + std::to_string(index % 4)},
        {"location_name", "上海"},
        {"start_at", "2026-12-20T01:00:00Z"},
        {"end_at", "2026-12-20T09:00:00Z"},
        {"adults", 1 + index % 3},
        {"children", index % 2},
        {"duration_minutes", 240 + 60 * (index % 5)},
        {"total_minor", 30000 + 1250 * (index % 17)},
        {"payable_minor", 30000 + 1250 * (index % 17)},
        {"allowed_actions", Json::array()},
    };
    if (index % 3 == 0)
        order["provider_name"] = "小周";
    return order;
}

// The 1 000 orders, decoded once; pages are slices of them.
std::shared_ptr<const QList<CompanionBooking>> orders()
{
    auto list = std::make_shared<QList<CompanionBooking>>();
    for (int i = 0; i < kOrders; ++i)
        list->append(CompanionBooking::fromJson(orderJson(i)));
    return list;
}

QCoro::Task<CompanionBookingPage> answerPage(std::shared_ptr<const QList<CompanionBooking>> all,
                                             CompanionBookingQuery query)
{
    const int index = query.cursor ? query.cursor->toInt() : 0;
    CompanionBookingPage page;
    page.items = all->mid(index * kPerPage, kPerPage);
    if ((index + 1) * kPerPage < all->size())
        page.nextCursor = QString::number(index + 1);
    co_return page;
}

bool pageIn(OrvatPagedListView &view)
{
    OrvatPagedListState &state = view.state();
    if (!runUntil([&] { return !state.snapshot().firstPageLoading; })) {
        std::fprintf(stderr, "the first page did not load\n");
        return false;
    }
    QElapsedTimer loading;
    loading.start();
    while (state.snapshot().hasMore) {
        const size_t before = state.snapshot().items.size();
        // The list asks for more itself near its end; a second ask in the
        // same turn is dropped, so ask until the page is there.
        if (!runUntil([&] {
                const PagedListSnapshot &now = state.snapshot();
                if (!now.lastPageLoading && now.items.size() == before)
                    state.loadMore();
                return !now.lastPageLoading && (now.items.size() != before || !now.hasMore);
            })) {
            const PagedListSnapshot &now = state.snapshot();
            std::fprintf(stderr,
                         "a page did not load: %zu items, last page loading %d, failed %d, "
                         "more %d, cursors %d\n",
                         now.items.size(), now.lastPageLoading, now.lastPageFailed, now.hasMore,
                         now.liveCursors);
            return false;
        }
    }
    std::printf("%zu orders paged in in %.0f ms\n", state.snapshot().items.size(),
                double(loading.elapsed()));
    if (int(state.snapshot().items.size()) != kOrders)
        std::fprintf(stderr, "the list holds %zu orders, not %d\n", state.snapshot().items.size(),
                     kOrders);
    runUntil([] { return false; }, 300ms);
    return true;
}

void scrollBench(OrvatPagedListView &view)
{
    QWidget &viewport = *view.viewport();
    QScrollBar *bar = view.verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        int mostRows = 0;
        int mostInView = 0;
        // Rows bound to another booking during the scroll; the row keeps its
        // card and rebinds it.
        QHash<const QWidget *, QString> shownBy;
        int cards = 0;
        QSet<const CompanionBookingCard *> made;
        // Each frame's parts: the move (bar, layout, cards placed and bound),
        // the paint, and the rest of its turn of the event loop (the posted
        // events: polish of new cards, deferred deletes).
        // The offscreen window's own repaint (at scale 1, of the same rows the
        // frame has just painted) is timed apart and left out of the frame: on
        // a screen the frame's paint is that repaint.
        std::vector<double> frames, moves, paints, rests, repaints;
        QWidget *window = viewport.window();
        const auto step = [&](int value) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(value);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const double moved = double(timer.nsecsElapsed()) / 1e6;
            paintFrame(viewport, ratio);
            const double painted = double(timer.nsecsElapsed()) / 1e6;
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
            const double repainted = double(timer.nsecsElapsed()) / 1e6;
            QCoreApplication::sendPostedEvents();
            const double all = double(timer.nsecsElapsed()) / 1e6;
            frames.push_back(all - (repainted - painted));
            moves.push_back(moved);
            paints.push_back(painted - moved);
            repaints.push_back(repainted - painted);
            rests.push_back(all - repainted);
            mostRows = std::max(mostRows, int(view.rowWidgets().size()));
            for (QWidget *row : view.rowWidgets())
                if (auto *booking = qobject_cast<CompanionBookingRow *>(row);
                    booking && booking->card()) {
                    made.insert(booking->card());
                    const QString id = booking->card()->booking().id;
                    if (shownBy.value(row) != id)
                        ++cards;
                    shownBy.insert(row, id);
                }
            int inView = 0;
            for (QWidget *row : view.rowWidgets())
                if (row->isVisible() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            mostInView = std::max(mostInView, inView);
        };
        const int stride = std::max(60, viewport.height() / 6);
        bar->setValue(0);
        QCoreApplication::sendPostedEvents();
        for (int value = 0; value <= bar->maximum(); value += stride)
            step(value);
        step(bar->maximum());
        for (int value = bar->maximum(); value >= 0; value -= stride)
            step(value);
        step(0);

        const int scale = ratio == 1 ? 1 : 2;
        char label[128];
        std::snprintf(label, sizeof label, "booking list scroll frame p95, scale %d", scale);
        report(label, percentile(frames, 0.95), 16.7);
        std::snprintf(label, sizeof label, "booking list scroll frame worst, scale %d", scale);
        report(label, *std::max_element(frames.begin(), frames.end()), 0);
        std::printf("%-62s move %.2f, paint %.2f, posted events %.2f ms (each part's p95); "
                    "window repaint %.2f ms, not counted\n",
                    "booking list frame parts", percentile(moves, 0.95), percentile(paints, 0.95),
                    percentile(rests, 0.95), percentile(repaints, 0.95));
        std::printf("%-62s %lld rebinds for %d frames, %lld card widgets made\n", "booking list",
                    qint64(cards), int(frames.size()), qint64(made.size()));
        int ownSheets = 0;
        for (QWidget *row : view.rowWidgets())
            for (QPushButton *button : row->findChildren<QPushButton *>())
                if (!button->styleSheet().isEmpty())
                    ++ownSheets;
        std::printf("%-62s %d buttons with a style sheet of their own\n", "booking list",
                    ownSheets);
        std::printf("%-62s %d card widgets alive at most, %d cards in view at most, %zu frames "
                    "%s\n",
                    "booking list", mostRows, mostInView, frames.size(),
                    mostRows <= mostInView + 6 ? "ok" : "OVER");
    }
}

void measure(standin::StandinServer &server)
{
    const auto tokens = signIn(server, QStringLiteral("13800000001"));
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    const auto all = orders();
    BenchClient client(
        server, *tokens, kPageSize,
        {companionBookingsProvider.overrideWith([all](Ref, CompanionBookingQuery query) {
            return answerPage(all, std::move(query));
        })});
    auto *page = new CompanionBookingsPage(client.container(), QStringLiteral("buyer"),
                                           QStringLiteral("all"));
    client.show(page);
    if (!runUntil([&] { return page->visibleList() != nullptr; })) {
        std::fprintf(stderr, "the list did not open\n");
        return;
    }
    if (pageIn(*page->visibleList()))
        scrollBench(*page->visibleList());
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        measure(server);
        return 0;
    });
}
