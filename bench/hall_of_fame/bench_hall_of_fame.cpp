// Figures of the hall of fame, measured offscreen with the stand-in's REST
// service in this process and the client's own providers, wiring and
// plug-ins (the desktop keychain kept in memory):
//
// Scrolling: 13800000001 opens "名人堂" on "全部"; every page of the seeded
// creators (the large seed adds 1 000) is loaded, then the list is scrolled
// top to bottom and back in steps, each step painted at scale 1 and then 2.
// Figures: the 95th percentile and the worst frame (scroll, place the pooled
// rows, paint), and the most ranking cards alive against the cards in view.
//
// Summaries: the same list scrolled as a hand on the wheel does, frames 16 ms
// apart through about 20 cards and then a pause past the 100 ms check and
// its answer, to the end and back, resting where it rested on the way
// down. Figures: the distinct cards shown, the summary reads on the way down
// (about one per 20 cards) and on the way back (none).
//
// Memory: a fresh start opens 200 creator homepages (their view models, kept
// for the run) and runs 20 hall queries (five sorts in four categories; each
// category's list is kept with its last query). Figures: the heap in use and the resident set grown
// since the start.
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/constants/orvat_theme.h"
#include "app/pages/hall_of_fame/hall_category_list.h"
#include "app/pages/hall_of_fame/hall_of_fame_page.h"
#include "app/pages/hall_of_fame/hall_ranking_card.h"
#include "app/pages/hall_of_fame/hall_row_widget.h"
#include "app/session/session_store.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"
#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "app/viewmodels/creator/hall_summary_view_model.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <optional>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QString kSelfPhone = QStringLiteral("13800000001");
const QSize kPageSize(420, 760);

class Client : public BenchClient
{
public:
    Client(standin::StandinServer &server, const AuthTokenSnapshot &tokens)
        : BenchClient(server, tokens, kPageSize)
    {}

    HallOfFamePage *openHall()
    {
        auto *page = new HallOfFamePage(container(), std::nullopt);
        show(page);
        return page;
    }

    HallOfFameKey family()
    {
        return HallOfFameKey{QString(), container().read(sessionIdentityProvider)};
    }

    const HallOfFameState *state()
    {
        return container().read(hallOfFameViewModelProvider(family())).valueOrNull();
    }
};

void loadEverything(Client &client)
{
    QElapsedTimer loading;
    loading.start();
    while (client.state() && client.state()->hasMore) {
        const qsizetype before = client.state()->items.size();
        spawn(client.container()
                  .read(hallOfFameViewModelProvider(client.family()).notifier())
                  .loadMore(),
              QStringLiteral("bench.load_more"));
        if (!runUntil([&] {
                const HallOfFameState *state = client.state();
                return state && !state->isLoadingMore && state->items.size() != before;
            })) {
            std::fprintf(stderr, "a page did not load\n");
            break;
        }
    }
    std::printf("hall \"全部\" of 13800000001: %lld creators loaded in %.0f ms\n",
                qint64(client.state() ? client.state()->items.size() : 0),
                double(loading.elapsed()));
}

void scrollFrames(HallOfFamePage &page)
{
    HallCategoryList *tab = page.categoryList(0);
    OrvatPagedListView *list = tab->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostCards = 0;
        int rowsAtMost = 0;
        int worstExcess = -1000;
        const auto counted = [&] {
            int inView = 0;
            for (HallRowWidget *row : tab->rowWidgets())
                if (row->card() && row->isVisible() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            const int cards = int(page.findChildren<HallRankingCard *>().size());
            mostCards = std::max(mostCards, cards);
            rowsAtMost = std::max(rowsAtMost, inView);
            worstExcess = std::max(worstExcess, cards - inView);
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        std::printf("%-62s %d cards alive at most, %d cards in view at most "
                    "(target: alive <= in view + 3) %s; alive minus in view, worst frame %d; "
                    "%zu frames\n",
                    one ? "card widgets, scale 1" : "card widgets, scale 2", mostCards, rowsAtMost,
                    mostCards <= rowsAtMost + 3 ? "ok" : "OVER", worstExcess, frames.size());
    }
}

void summaryReads(Client &client, HallOfFamePage &page)
{
    HallCategoryList *tab = page.categoryList(0);
    OrvatPagedListView *list = tab->list();
    QScrollBar *bar = list->verticalScrollBar();
    const HallSummaryKey key{tab->summaryKeyText(),
                             client.container().read(sessionIdentityProvider)};
    int reads = 0;
    qsizetype known = client.container().read(hallSummaryViewModelProvider(key)).size();
    ProviderSubscription subscription = client.container().listen(
        hallSummaryViewModelProvider(key), [&](const auto *, const HallSummaryMap &map) {
            // One published answer is one read of up to 20 cards.
            if (map.size() > known)
                ++reads;
            known = map.size();
        });
    QSet<qint64> shown;
    const auto note = [&] {
        for (HallRowWidget *row : tab->rowWidgets())
            if (row->card() && row->isVisible() &&
                row->geometry().intersects(list->viewport()->rect()))
                shown.insert(row->card()->content().creatorId);
    };
    // A hand on the wheel: frames 16 ms apart through about 20 cards, then a
    // pause long enough for the 100 ms check and its answer.
    const int frameStep = std::max(60, list->viewport()->height() / 6);
    const int burst = 20 * 130;
    // The way back rests where the way down did: on the same top card at the
    // same offset, since a card that gained its sign-in label is taller now
    // and the same scroll value would show other cards.
    struct Rest
    {
        QPersistentModelIndex top;
        int offset = 0;
    };
    std::vector<Rest> rests;
    const auto restHere = [&] {
        const QModelIndex top = list->indexAt(QPoint(1, 0));
        rests.push_back({top, top.isValid() ? list->visualRect(top).top() : 0});
    };
    const auto restValue = [&](const Rest &r) {
        if (!r.top.isValid())
            return 0;
        return bar->value() + list->visualRect(r.top).top() - r.offset;
    };
    const auto travel = [&](int from, int to, bool back) {
        const int direction = to >= from ? 1 : -1;
        int value = from;
        int sinceRest = 0;
        while (direction > 0 ? value < to : value > to) {
            value =
                direction > 0 ? std::min(to, value + frameStep) : std::max(to, value - frameStep);
            bool rest = false;
            if (back && !rests.empty() && value <= restValue(rests.back())) {
                value = restValue(rests.back());
                rests.pop_back();
                rest = true;
            }
            bar->setValue(value);
            runUntil([] { return false; }, 16ms);
            note();
            sinceRest += frameStep;
            if (back ? rest : sinceRest >= burst) {
                if (!back)
                    restHere();
                runUntil([] { return false; }, 200ms);
                sinceRest = 0;
            }
        }
        runUntil([] { return false; }, 300ms);
    };
    travel(0, bar->maximum(), false);
    restHere();
    const int down = reads;
    const qsizetype distinct = shown.size();
    travel(bar->maximum(), 0, true);
    const int back = reads - down;
    std::printf("%-62s %lld distinct cards shown, %d summary reads (%.1f cards per read; "
                "target about 20) %s\n",
                "summaries, to the end", qint64(distinct), down,
                down > 0 ? double(distinct) / down : 0.0,
                down > 0 && double(distinct) / down >= 15 ? "ok" : "OVER");
    std::printf("%-62s %d summary reads (target 0) %s\n", "summaries, back to the top", back,
                back == 0 ? "ok" : "OVER");
}

void scrollBench(standin::StandinServer &server)
{
    const auto tokens = signIn(server, kSelfPhone);
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    Client client(server, *tokens);
    HallOfFamePage *page = client.openHall();
    if (!runUntil(
            [&] { return client.state() && client.state()->loaded && page->categoryList(0); })) {
        std::fprintf(stderr, "the hall did not load\n");
        return;
    }
    loadEverything(client);
    runUntil([] { return false; }, 300ms);
    scrollFrames(*page);
    summaryReads(client, *page);
}

struct MemoryUse
{
    double heapMb = 0;
    double residentMb = 0;

    static MemoryUse now()
    {
        MemoryUse use;
        const struct mallinfo2 heap = mallinfo2();
        use.heapMb = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    use.residentMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return use;
    }
};

void memoryBench(standin::StandinServer &server)
{
    const auto tokens = signIn(server, kSelfPhone);
    if (!tokens)
        return;
    Client client(server, *tokens);
    HallOfFamePage *page = client.openHall();
    if (!runUntil(
            [&] { return client.state() && client.state()->loaded && page->categoryList(0); }))
        return;
    while (client.state()->hasMore && client.state()->items.size() < 200) {
        const qsizetype before = client.state()->items.size();
        spawn(client.container()
                  .read(hallOfFameViewModelProvider(client.family()).notifier())
                  .loadMore(),
              QStringLiteral("bench.load_more"));
        if (!runUntil([&] {
                return !client.state()->isLoadingMore && client.state()->items.size() != before;
            }))
            return;
    }
    QList<qint64> creators;
    for (const CreatorSummary &creator : client.state()->items)
        creators.append(creator.id);
    creators = creators.mid(0, 200);
    runUntil([] { return false; }, 300ms);
    const MemoryUse start = MemoryUse::now();

    int homepages = 0;
    for (const qint64 id : std::as_const(creators)) {
        const auto settled = [&] {
            const AsyncValue<CreatorDetailViewState> state =
                client.container().read(creatorDetailViewModelProvider(id));
            return !state.isLoading();
        };
        if (runUntil(settled) &&
            client.container().read(creatorDetailViewModelProvider(id)).hasValue())
            ++homepages;
    }
    const MemoryUse afterHomepages = MemoryUse::now();

    int queries = 0;
    const std::optional<QString> categories[] = {std::nullopt, QStringLiteral("outing"),
                                                 QStringLiteral("food"), QStringLiteral("play")};
    for (const std::optional<QString> &category : categories) {
        const HallOfFameKey family{category.value_or(QString()),
                                   client.container().read(sessionIdentityProvider)};
        for (const HomeCreatorSort sort :
             {HomeCreatorSort::comprehensive, HomeCreatorSort::followers, HomeCreatorSort::posts,
              HomeCreatorSort::recentActivity, HomeCreatorSort::newCreator}) {
            HomeCreatorFilterSelection selection;
            selection.sort = sort;
            selection.category = category;
            const auto loadedFor = [&] {
                const HallOfFameState *state =
                    client.container().read(hallOfFameViewModelProvider(family)).valueOrNull();
                return state && state->loaded && !state->isRefreshing &&
                       state->selection.sameQuery(selection);
            };
            if (!runUntil([&] {
                    return client.container().read(hallOfFameViewModelProvider(family)).hasValue();
                }))
                continue;
            spawn(client.container()
                      .read(hallOfFameViewModelProvider(family).notifier())
                      .applySelection(selection),
                  QStringLiteral("bench.hall_query"));
            if (runUntil(loadedFor))
                ++queries;
        }
    }
    runUntil([] { return false; }, 300ms);
    const MemoryUse end = MemoryUse::now();
    std::printf("%-62s %d homepages: heap %+.1f MB, resident %+.1f MB\n",
                "memory, creator homepages kept", homepages, afterHomepages.heapMb - start.heapMb,
                afterHomepages.residentMb - start.residentMb);
    std::printf("%-62s %d queries: heap %+.1f MB, resident %+.1f MB (all: heap %+.1f MB, "
                "resident %+.1f MB)\n",
                "memory, hall queries kept", queries, end.heapMb - afterHomepages.heapMb,
                end.residentMb - afterHomepages.residentMb, end.heapMb - start.heapMb,
                end.residentMb - start.residentMb);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, true, [](standin::StandinServer &server) {
        memoryBench(server);
        scrollBench(server);
        return 0;
    });
}
