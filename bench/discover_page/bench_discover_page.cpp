// Figures of the discover tab, measured offscreen with the stand-in's REST
// service in this process and the client's own providers, wiring and
// plug-ins (the desktop keychain kept in memory):
//
// Scrolling: the large account (13900000000) whose discovery feed holds
// 1 000 posts; every page is loaded through "加载更多", then the list is
// scrolled top to bottom and back in steps, each step painted at scale 1 and
// then 2. Figures: the 95th percentile and the worst frame (scroll, place the
// pooled rows, paint), and the most post cards alive against the rows in view.
//
// Opening: 13800000001's tab opened afresh (the page made as the route's
// factory makes it, into a window on screen): the time to the first frame
// with a skeleton and to the first frame with a post card; then a tap on
// "关注" (never loaded) to its first frame with a card. Median and worst of
// the runs.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/post/post_feed_card.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/pages/discover/discover_page.h"
#include "app/pages/discover/discover_row_widget.h"
#include "app/pages/discover/discover_tab_list.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "engine/binary_messenger.h"
#include "engine/engine_host.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"
#include "engine/platform_channels.h"
#include "engine/plugin_registry.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "memory_keychain.h"
#include "page_bench_world.h"
#include "runner/generated_plugin_registrant.h"
#include "scripted_scroll.h"
#include "social/large_seed.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 7;
const QString kSelfPhone = QStringLiteral("13800000001");
// The discover tab's place in the design-size window, less the shell's bars.
const QSize kPageSize(420, 760);

// The first paint of a widget that `matches`, anywhere in the app: its time,
// taken right after the paint itself.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(std::function<bool(QWidget *)> matches)
        : m_matches(std::move(matches))
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    std::optional<double> at() const { return m_at; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_painting || m_at || !watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto *widget = static_cast<QWidget *>(watched);
        if (!m_matches(widget))
            return QObject::eventFilter(watched, event);
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        m_at = nowMs();
        return true;
    }

private:
    std::function<bool(QWidget *)> m_matches;
    bool m_painting = false;
    std::optional<double> m_at;
};

bool isSkeleton(QWidget *widget)
{
    return widget->objectName() == QLatin1String("discover-post-skeleton") &&
           qobject_cast<DiscoverRowWidget *>(widget) && widget->isVisible();
}

bool isCard(QWidget *widget)
{
    return qobject_cast<PostFeedCard *>(widget) && widget->isVisible() &&
           !widget->visibleRegion().isEmpty();
}

// One start of the app signed in as `tokens`.
class Client : public BenchClient
{
public:
    Client(standin::StandinServer &server, const AuthTokenSnapshot &tokens)
        : BenchClient(server, tokens, kPageSize)
    {}

    DiscoverPage *openPage()
    {
        auto *page = new DiscoverPage(container());
        show(page);
        return page;
    }

    const DiscoverViewState &state() { return container().read(discoverViewModelProvider); }
};

int cardsAlive(QWidget &root)
{
    return int(root.findChildren<PostFeedCard *>().size());
}

void scrollBench(standin::StandinServer &server)
{
    const auto tokens = signIn(server, standin::kLargeSeedPhone);
    if (!tokens) {
        std::fprintf(stderr, "the large account could not sign in\n");
        return;
    }
    Client client(server, *tokens);
    DiscoverPage *page = client.openPage();
    if (!runUntil([&] { return client.state().tab(0).hasLoaded; })) {
        std::fprintf(stderr, "the discovery feed did not load\n");
        return;
    }
    QElapsedTimer loading;
    loading.start();
    while (client.state().tab(0).hasMore) {
        const qsizetype before = client.state().tab(0).posts.size();
        spawn(client.container().read(discoverViewModelProvider.notifier()).loadMore(),
              QStringLiteral("bench.load_more"));
        if (!runUntil([&] {
                const DiscoverTabState &tab = client.state().tab(0);
                return !tab.isLoadingMore && tab.posts.size() != before;
            })) {
            std::fprintf(stderr, "a page did not load\n");
            break;
        }
    }
    const qsizetype posts = client.state().tab(0).posts.size();
    std::printf("discovery feed of the large account: %lld posts loaded in %.0f ms\n",
                qint64(posts), double(loading.elapsed()));
    runUntil([] { return false; }, 200ms);

    OrvatPagedListView *list = page->tabList(0)->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int worstExcess = -1000;
        int mostCards = 0;
        int rowsAtMost = 0;
        const auto counted = [&] {
            int inView = 0;
            for (DiscoverRowWidget *row : page->tabList(0)->rowWidgets())
                if (row->postCard() && row->isVisible() &&
                    row->geometry().intersects(viewport.rect()))
                    ++inView;
            const int cards = cardsAlive(*page);
            mostCards = std::max(mostCards, cards);
            rowsAtMost = std::max(rowsAtMost, inView);
            worstExcess = std::max(worstExcess, cards - inView);
        };
        frames = scrollTopBottomTop(*bar, viewport, ratio, counted);
        reportScrollFrames(frames, ratio);
        const bool one = ratio == 1;
        // The list keeps the widgets it made for the most rows it showed, plus
        // one it measures rows with.
        std::printf("%-62s %d cards alive at most, %d post rows in view at most "
                    "(target: alive <= rows in view + 2) %s; alive minus in view, worst frame %d\n",
                    one ? "card widgets, scale 1" : "card widgets, scale 2", mostCards, rowsAtMost,
                    mostCards <= rowsAtMost + 2 ? "ok" : "OVER", worstExcess);
        std::printf("%-62s %zu frames\n", "", frames.size());
    }
}

void openBench(standin::StandinServer &server)
{
    const auto tokens = signIn(server, kSelfPhone);
    if (!tokens) {
        std::fprintf(stderr, "13800000001 could not sign in\n");
        return;
    }
    std::vector<double> skeleton;
    std::vector<double> content;
    std::vector<double> following;
    for (int run = 0; run < kRuns; ++run) {
        Client client(server, *tokens);
        runUntil([] { return false; }, 100ms);
        FirstPaint skeletonPaint(isSkeleton);
        FirstPaint cardPaint([](QWidget *widget) {
            return isCard(widget) && widget->window() && widget->parentWidget() &&
                   widget->parentWidget()->parentWidget() &&
                   widget->parentWidget()->parentWidget()->parentWidget() &&
                   widget->parentWidget()->parentWidget()->parentWidget()->objectName() ==
                       QLatin1String("discover-list-0");
        });
        const double started = nowMs();
        DiscoverPage *page = client.openPage();
        runUntil([&] { return cardPaint.at().has_value(); }, 10s);
        if (skeletonPaint.at())
            skeleton.push_back(*skeletonPaint.at() - started);
        if (cardPaint.at())
            content.push_back(*cardPaint.at() - started);

        FirstPaint followingPaint([](QWidget *widget) {
            QWidget *list = widget;
            for (int up = 0; up < 3 && list; ++up)
                list = list->parentWidget();
            return isCard(widget) && list && list->objectName() == QLatin1String("discover-list-1");
        });
        const double tapped = nowMs();
        page->selectSubTab(1);
        runUntil([&] { return followingPaint.at().has_value(); }, 10s);
        if (followingPaint.at())
            following.push_back(*followingPaint.at() - tapped);
        runUntil([] { return false; }, 300ms);
    }
    std::printf("opening \"社区\" afresh (%d runs), from the page's creation:\n", kRuns);
    reportSeries("  to the first skeleton frame", skeleton, 0);
    reportSeries("  to the first frame with a post card", content, 100);
    reportSeries("tap on \"关注\" (never loaded) to its first frame with a card", following, 100);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, true, [](standin::StandinServer &server) {
        openBench(server);
        scrollBench(server);
        return 0;
    });
}
