// Figures of the creators' content management ("内容管理"), measured
// offscreen in the client's own wiring with the stand-in in this process.
// The comments tab of 13800000001's own communities is paged in to the
// seeded 2 000 comments (20 a page over loopback), then scrolled top to
// bottom and back in steps, each step painted at scale 1 and then 2.
// Figures: the 95th percentile and the worst frame (scroll, place the pooled
// cards, paint), and the most card widgets alive against the cards in view.
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/pages/creator_content/creator_comments_page.h"
#include "app/pages/creator_content/creator_content_management_page.h"
#include "app/pages/creator_content/managed_comment_row_widget.h"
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
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

const QString kSelfPhone = QStringLiteral("13800000001");
const QSize kPageSize(420, 760);
constexpr int kComments = 2000;

bool pageIn(CreatorCommentsPage &page)
{
    QElapsedTimer total;
    total.start();
    while (page.state().hasMore || page.state().loading) {
        const qsizetype before = page.state().items.size();
        if (!page.state().loading)
            spawn(page.viewModel().load({.more = true}), QStringLiteral("bench.page"));
        runUntil([&] { return !page.state().loading; });
        if (page.state().error) {
            std::fprintf(stderr, "a page failed: %s\n", qPrintable(*page.state().error));
            return false;
        }
        if (page.state().items.size() == before && page.state().hasMore) {
            std::fprintf(stderr, "a page did not arrive\n");
            return false;
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::printf("comments paged in: %lld in %.0f ms\n", qint64(page.state().items.size()),
                double(total.elapsed()));
    return page.state().items.size() >= kComments - 2;
}

void scrollFrames(CreatorCommentsPage &page)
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
            for (ManagedCommentRowWidget *row : page.rowWidgets())
                if (row->isVisible() && row->geometry().intersects(viewport.rect()))
                    ++inView;
            mostInView = std::max(mostInView, inView);
            mostAlive =
                std::max(mostAlive, int(page.findChildren<ManagedCommentRowWidget *>().size()));
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        // The pool keeps one more widget for measuring, never shown.
        std::printf("%-62s %d card widgets alive at most, %d rows in view at most "
                    "(target: alive <= in view + 4) %s; %zu frames\n",
                    one ? "card widgets, scale 1" : "card widgets, scale 2", mostAlive, mostInView,
                    mostAlive <= mostInView + 4 ? "ok" : "OVER", frames.size());
    }
}

void measure(standin::StandinServer &server)
{
    const auto tokens = signIn(server, kSelfPhone);
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    BenchClient client(server, *tokens, kPageSize, {});
    auto *page = new CreatorContentManagementPage(client.container(), std::nullopt, std::nullopt,
                                                  ManagedContentKind::comment);
    client.show(page);
    CreatorCommentsPage &comments = *page->tab(ManagedContentKind::comment);
    if (!runUntil([&] { return !comments.state().loading && !comments.state().items.isEmpty(); })) {
        std::fprintf(stderr, "the comments did not load\n");
        return;
    }
    if (!pageIn(comments))
        return;
    runUntil([] { return false; }, 300ms);
    scrollFrames(comments);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        measure(server);
        return 0;
    });
}
