// Figures of the block list ("黑名单管理"), measured offscreen in the client's
// own wiring with the stand-in in this process; the block list itself comes
// from a fake repository holding 2 000 blocked users, answered at once, so
// the figures are the page's own costs (no network in them):
//
// Paging: the list is paged in, 20 users a page, to 2 000. Figure: what one
// appended page costs (the page taken in, the rows published, laid out and
// one frame painted), the median of the first five appends against the
// median of the last five, over three rounds of paging in.
//
// Scrolling: the full list scrolled top to bottom and back in steps, each
// step painted at scale 1 and then 2. Figures: the 95th percentile and the
// worst frame (scroll, place the pooled rows, paint), and the most row
// widgets alive against the rows in view.
#include "app/api/mine/mine_account_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/pages/blocked_users/blocked_users_page.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QString kSelfPhone = QStringLiteral("13800000001");
const QSize kPageSize(420, 760);
constexpr int kUsers = 2000;

// The service's block list of 2 000, paged by a numeric cursor.
class TwoThousandBlocked : public MineAccountRepository
{
public:
    QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate) override
    {
        throw std::logic_error("not in this bench");
        co_return MineProfile{};
    }
    QCoro::Task<> blockUser(QString, QString, std::optional<CancellationToken>) override
    {
        throw std::logic_error("not in this bench");
        co_return;
    }

    QCoro::Task<MineBlockedUsersPage> fetchBlockedUsers(std::optional<QString> cursor,
                                                        int limit) override
    {
        const int from = cursor ? cursor->toInt() : 0;
        MineBlockedUsersPage page;
        for (int i = from; i < std::min(kUsers, from + limit); ++i) {
            MineBlockedUser user;
            user.userId = QString::number(100000 + i);
            user.nickname = QStringLiteral("黑名单用户%1").arg(i);
            user.version = 1;
            page.items.append(user);
        }
        const int next = from + limit;
        page.hasMore = next < kUsers;
        if (page.hasMore)
            page.nextCursor = QString::number(next);
        co_return page;
    }
};

// Pages the whole list in; what each append cost, in order.
std::vector<double> pageIn(BlockedUsersPage &page)
{
    OrvatPagedListView *list = page.list();
    std::vector<double> appends;
    while (page.state().hasMore()) {
        const qsizetype before = page.state().users().size();
        QElapsedTimer timer;
        timer.start();
        page.state().loadMore();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        paintFrame(*list->viewport(), 1);
        appends.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (page.state().users().size() == before) {
            std::fprintf(stderr, "a page did not arrive\n");
            break;
        }
        // What arrives after the page (queued checks, the view's own updates).
        runUntil([] { return false; }, 1ms);
    }
    return appends;
}

// The first and the last five appends of every round, pooled: one round's
// five milliseconds-long samples swing with the machine.
void reportAppends(const std::vector<std::vector<double>> &rounds)
{
    std::vector<double> first;
    std::vector<double> last;
    double worst = 0;
    for (const std::vector<double> &appends : rounds) {
        if (appends.size() < 10)
            return;
        first.insert(first.end(), appends.begin(), appends.begin() + 5);
        last.insert(last.end(), appends.end() - 5, appends.end());
        worst = std::max(worst, *std::max_element(appends.begin(), appends.end()));
    }
    std::printf("block list paged in %zu times: %d users, %zu appends each\n", rounds.size(),
                kUsers, rounds.front().size());
    const double early = median(first);
    const double late = median(last);
    report("append a page at 20-100 users, median", early, 0);
    report("append a page at 1900-2000 users, median", late, 0);
    std::printf("%-62s %.2fx (target: about 1x, under 2x) %s\n",
                "append at 2 000 against append at 20", early > 0 ? late / early : 0.0,
                early > 0 && late / early < 2.0 ? "ok" : "OVER");
    report("append a page, worst", worst, 0);
}

void scrollFrames(BlockedUsersPage &page)
{
    OrvatPagedListView *list = page.list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int mostAlive = 0;
        int mostInView = 0;
        const auto counted = [&] {
            int inView = 0;
            for (BlockedUserRowWidget *row : page.rowWidgets())
                if (row->isVisible() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            mostInView = std::max(mostInView, inView);
            mostAlive =
                std::max(mostAlive, int(page.findChildren<BlockedUserRowWidget *>().size()));
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        // The pool keeps one more widget for measuring, never shown.
        std::printf("%-62s %d row widgets alive at most, %d rows in view at most "
                    "(target: alive <= in view + 4) %s; %zu frames\n",
                    one ? "row widgets, scale 1" : "row widgets, scale 2", mostAlive, mostInView,
                    mostAlive <= mostInView + 4 ? "ok" : "OVER", frames.size());
    }
}

void measureBlockList(standin::StandinServer &server)
{
    const auto tokens = signIn(server, kSelfPhone);
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    constexpr int kRounds = 3;
    std::vector<std::vector<double>> rounds;
    for (int round = 0; round < kRounds; ++round) {
        BenchClient client(server, *tokens, kPageSize,
                           {mineAccountRepositoryProvider.overrideWith([](Ref &) {
                               return std::static_pointer_cast<MineAccountRepository>(
                                   std::make_shared<TwoThousandBlocked>());
                           })});
        auto *page = new BlockedUsersPage(client.container());
        client.show(page);
        if (!runUntil(
                [&] { return !page->state().loading() && !page->state().users().isEmpty(); })) {
            std::fprintf(stderr, "the block list did not load\n");
            return;
        }
        runUntil([] { return false; }, 300ms);
        rounds.push_back(pageIn(*page));
        if (round < kRounds - 1)
            continue;
        reportAppends(rounds);
        runUntil([] { return false; }, 300ms);
        scrollFrames(*page);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        measureBlockList(server);
        return 0;
    });
}
