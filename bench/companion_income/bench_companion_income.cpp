// Figures of the income view of the benefits wallet ("收入与提现"), measured
// offscreen in the client's own wiring, signed in as 13800000004 against the
// stand-in in this process, whose cash ledger holds 2 000 more rows served
// over loopback HTTP, 20 a page.
//
// Paging in: every ledger page loaded through the view's own section until no
// cursor is left.
//
// Scrolling: to the end and back, one sixth of the view per frame, at scale 1
// and 2. Figures: the 95th percentile frame (scroll, place the pooled rows,
// paint, and the posted events of that turn; target 16.7 ms), the worst, and
// the row widgets alive at most against the rows in view (target: the rows in
// view plus a few).
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/pages/companion/benefits/companion_benefit_sections.h"
#include "app/pages/companion/benefits/companion_benefits_page.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"
#include "companion/companion_ledger.h"
#include "world/database.h"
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
constexpr int kRows = 2000;
const QString kServicePerson = QStringLiteral("13800000004");

void seedLedger(standin::StandinServer &server)
{
    standin::World &world = server.world();
    const auto user = world.users.byPhone(kServicePerson);
    if (!user)
        return;
    static const char *reasons[] = {"服务收入 · 外滩城市漫步", "服务收入 · 博物馆讲解陪同",
                                    "邀请奖励", "平台服务费调整", ""};
    standin::Database::Transaction transaction(world.db());
    standin::CompanionLedger ledger(world.db());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kRows; ++i) {
        const qint64 delta = i % 5 == 3 ? -(500 + i % 7 * 100) : 1000 + (i % 13) * 1750;
        ledger.add(user->id, QStringLiteral("cash"), delta, QString::fromUtf8(reasons[i % 5]),
                   now - qint64(kRows - i) * 60 * 60 * 1000);
    }
    transaction.commit();
}

bool pageIn(CompanionBenefitsPage &page)
{
    CompanionBenefitSections &sections = *page.sections();
    const int ledger = sections.count() - 1;
    QElapsedTimer loading;
    loading.start();
    if (!runUntil([&] { return !sections.items(ledger).isEmpty(); })) {
        std::fprintf(stderr, "the first ledger page did not load\n");
        return false;
    }
    while (sections.hasMore(ledger)) {
        const qsizetype before = sections.items(ledger).size();
        if (!runUntil([&] {
                sections.loadMore(ledger);
                return !sections.isLoading(ledger) &&
                       (sections.items(ledger).size() != before || !sections.hasMore(ledger));
            })) {
            std::fprintf(stderr, "a ledger page did not load at %lld rows\n", qint64(before));
            return false;
        }
    }
    std::printf("%lld ledger rows paged in in %.0f ms\n", qint64(sections.items(ledger).size()),
                double(loading.elapsed()));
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
        std::vector<double> frames, repaints;
        QWidget *window = viewport.window();
        const auto step = [&](int value) {
            QElapsedTimer timer;
            timer.start();
            bar->setValue(value);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            paintFrame(viewport, ratio);
            const double painted = double(timer.nsecsElapsed()) / 1e6;
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
            const double repainted = double(timer.nsecsElapsed()) / 1e6;
            QCoreApplication::sendPostedEvents();
            const double all = double(timer.nsecsElapsed()) / 1e6;
            // The offscreen window's own repaint is the frame's paint again.
            frames.push_back(all - (repainted - painted));
            repaints.push_back(repainted - painted);
            mostRows = std::max(mostRows, int(view.rowWidgets().size()));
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
        std::snprintf(label, sizeof label, "income view scroll frame p95, scale %d", scale);
        report(label, percentile(frames, 0.95), 16.7);
        std::snprintf(label, sizeof label, "income view scroll frame worst, scale %d", scale);
        report(label, *std::max_element(frames.begin(), frames.end()), 0);
        std::printf("%-62s %.2f ms p95, not counted\n", "income view window repaint",
                    percentile(repaints, 0.95));
        std::printf("%-62s %d row widgets alive at most, %d rows in view at most, %zu frames "
                    "%s\n",
                    "income view", mostRows, mostInView, frames.size(),
                    mostRows <= mostInView + 6 ? "ok" : "OVER");
    }
}

void measure(standin::StandinServer &server)
{
    seedLedger(server);
    const auto tokens = signIn(server, kServicePerson);
    if (!tokens) {
        std::fprintf(stderr, "%s could not sign in\n", qPrintable(kServicePerson));
        return;
    }
    BenchClient client(server, *tokens, kPageSize);
    auto *page = new CompanionBenefitsPage(client.container(), QStringLiteral("income"));
    client.show(page);
    if (pageIn(*page))
        scrollBench(*page->list());
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        measure(server);
        return 0;
    });
}
