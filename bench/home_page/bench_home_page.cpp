// Figures of the home tab, measured offscreen with the stand-in's REST
// service in this process and the client's own providers, wiring and
// plug-ins (the desktop keychain kept in memory), signed in as 13800000001:
//
// Scrolling: the stand-in's home content with its new creators' posts
// repeated to 1 000 (covers and all, ids of their own) is scrolled top to
// bottom and back in steps, each step painted at scale 1 and then 2.
// Figures: the 95th percentile and the worst frame (scroll, place the pooled
// rows, paint), and the most post cards alive against the post rows in view.
//
// Opening: the time from the page's creation to its first frame with content
// (a featured creator or a post card), from the account's home cache and from
// the stand-in with no cache.
#include "app/api/home/home_content_cache_store.h"
#include "app/api/home/home_repository.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/creator/hall_creator_card.h"
#include "app/components/home/new_creator_post_card.h"
#include "app/components/post/post_feed_card.h"
#include "app/constants/orvat_theme.h"
#include "app/pages/home/home_page.h"
#include "app/pages/home/home_post_row_widget.h"
#include "app/viewmodels/home/home_session_key.h"
#include "app/viewmodels/home/home_view_model.h"
#include "bench_client.h"
#include "bench_figures.h"
#include "framework/state/provider_container.h"
#include "page_bench_world.h"
#include "scripted_scroll.h"
#include "standin_server.h"
#include "standin_sign_in.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace orvat;
using namespace orvat::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 7;
constexpr int kPosts = 1000;
const QString kSelfPhone = QStringLiteral("13800000001");
// The home tab's place in the design-size window, less the shell's bars.
const QSize kPageSize(420, 760);

// A home content of its own: "推荐", one banner, two creators and `posts`
// posts, for when the stand-in has no home of its own to give.
HomeContent madeContent(int posts)
{
    HomeContent content;
    content.categories = {HomeCategory::recommend()};
    HomeBanner banner;
    banner.id = 1;
    banner.title = QStringLiteral("冬日市集");
    banner.targetType = QStringLiteral("activity");
    content.banners = {banner};
    for (int i = 0; i < 2; ++i) {
        HomeCreator creator;
        creator.id = 7 + i;
        creator.name = i ? QStringLiteral("小K") : QStringLiteral("山野");
        creator.tag = QStringLiteral("美食 · 旅行");
        creator.intro = QStringLiteral("认真做内容");
        creator.followerCount = 10 + i;
        content.featuredCreators.append(creator);
    }
    for (int i = 0; i < posts; ++i) {
        HomePost post;
        post.id = 800000 + i;
        post.creatorId = 20 + i % 9;
        post.creatorName = QStringLiteral("新人 %1").arg(i % 9);
        post.joinedLabel = QStringLiteral("%1分钟前").arg(i % 59 + 1);
        post.title = QStringLiteral("第 %1 篇").arg(i + 1);
        post.content = QStringLiteral("第一次发帖，请多关照。今天去了城市另一头的市集。");
        post.likeCount = i % 31;
        content.newCreatorPosts.append(post);
    }
    return content;
}

// The stand-in's home content with its posts repeated to kPosts.
class ThousandPostsRepository final : public HomeRepository
{
public:
    explicit ThousandPostsRepository(std::shared_ptr<HomeRepository> inner)
        : m_inner(std::move(inner))
    {}

    QCoro::Task<HomeContent> fetchHome(QString categoryKey) override
    {
        return grow(m_inner, std::move(categoryKey));
    }
    QCoro::Task<HomeFollowState> setCreatorFollow(qint64 creatorId, bool following) override
    {
        return m_inner->setCreatorFollow(creatorId, following);
    }

private:
    static QCoro::Task<HomeContent> grow(std::shared_ptr<HomeRepository> inner, QString key)
    {
        HomeContent content;
        try {
            content = co_await inner->fetchHome(key);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the stand-in has no home content (%s): made here instead\n",
                         e.what());
            content = madeContent(20);
        }
        const QList<HomePost> seeds = content.newCreatorPosts;
        if (seeds.isEmpty())
            co_return content;
        QList<HomePost> posts;
        posts.reserve(kPosts);
        for (int i = 0; i < kPosts; ++i) {
            HomePost post = seeds[i % seeds.size()];
            post.id = 900000 + i;
            post.title = QStringLiteral("%1 · 第 %2 篇").arg(post.title).arg(i + 1);
            posts.append(post);
        }
        content.newCreatorPosts = posts;
        co_return content;
    }

    std::shared_ptr<HomeRepository> m_inner;
};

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

bool isPostCard(QWidget *widget)
{
    if (!qobject_cast<PostFeedCard *>(widget) || !widget->isVisible() ||
        widget->visibleRegion().isEmpty())
        return false;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<NewCreatorPostCard *>(up))
            return true;
    return false;
}

// The first content a user sees: the service's featured creators sit above the
// posts, so a start without a cache may show no post card in its first frame.
bool isContentCard(QWidget *widget)
{
    if (qobject_cast<HallCreatorCard *>(widget))
        return widget->isVisible() && !widget->visibleRegion().isEmpty();
    return isPostCard(widget);
}

class Client : public BenchClient
{
public:
    Client(standin::StandinServer &server, const AuthTokenSnapshot &tokens,
           std::vector<Override> overrides = {})
        : BenchClient(server, tokens, kPageSize, std::move(overrides))
    {}

    HomePage *openPage()
    {
        auto *page = new HomePage(container());
        show(page);
        return page;
    }

    const HomeViewState *state()
    {
        return container()
            .read(homeViewModelProvider(container().read(homeSessionKeyProvider)))
            .valueOrNull();
    }

    std::shared_ptr<HomeContentCacheStore> cache()
    {
        return container().read(homeContentCacheStoreProvider);
    }
};

int cardsAlive(QWidget &root)
{
    return int(root.findChildren<NewCreatorPostCard *>().size());
}

template <typename T>
QCoro::Task<> collect(QCoro::Task<T> work, std::optional<T> *into, bool *finished)
{
    try {
        *into = co_await std::move(work);
    } catch (...) {
    }
    *finished = true;
}

QCoro::Task<> finish(QCoro::Task<> work, bool *finished)
{
    try {
        co_await std::move(work);
    } catch (...) {
    }
    *finished = true;
}

// Runs the event loop until `task` is over; its value, or nothing on failure.
template <typename T> std::optional<T> await(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    QCoro::Task<> running = collect(std::move(task), &out, &done);
    runUntil([&] { return done; }, 10s);
    return out;
}

void awaitVoid(QCoro::Task<> task)
{
    bool done = false;
    QCoro::Task<> running = finish(std::move(task), &done);
    runUntil([&] { return done; }, 10s);
}

void scrollBench(standin::StandinServer &server, const AuthTokenSnapshot &tokens)
{
    Client client(
        server, tokens,
        {homeRepositoryProvider.overrideWith([](Ref &ref) -> std::shared_ptr<HomeRepository> {
            return std::make_shared<ThousandPostsRepository>(makeHomeRepository(ref));
        })});
    awaitVoid(client.cache()->clearAccount(tokens.userId));
    HomePage *page = client.openPage();
    if (!runUntil([&] { return client.state() && page->rows().size() >= std::size_t(kPosts); })) {
        std::fprintf(stderr, "the home content did not load\n");
        return;
    }
    std::printf("home with %zu new creators' posts\n", page->rows().size());
    runUntil([] { return false; }, 300ms);

    OrvatPagedListView *list = page->list();
    QWidget &viewport = *list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    for (const qreal ratio : {1.0, 2.0}) {
        std::vector<double> frames;
        int worstExcess = -1000;
        int mostCards = 0;
        int rowsAtMost = 0;
        const auto counted = [&] {
            int inView = 0;
            for (HomePostRowWidget *row : page->rowWidgets())
                if (row->card() && row->isVisible() && row->geometry().intersects(viewport.rect()))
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

// One opening of the tab in a fresh start of the app; nothing when no card showed.
std::optional<double> openOnce(Client &client)
{
    runUntil([] { return false; }, 100ms);
    FirstPaint cardPaint(isContentCard);
    const double started = nowMs();
    client.openPage();
    runUntil([&] { return cardPaint.at().has_value(); }, 10s);
    if (!cardPaint.at())
        return std::nullopt;
    return *cardPaint.at() - started;
}

void openBench(standin::StandinServer &server, const AuthTokenSnapshot &tokens)
{
    std::vector<double> fromCache;
    std::vector<double> fromService;
    bool serviceAnswers = true;
    for (int run = 0; run < kRuns; ++run) {
        if (serviceAnswers) {
            Client client(server, tokens);
            awaitVoid(client.cache()->clearAccount(tokens.userId));
            if (const auto at = openOnce(client))
                fromService.push_back(*at);
            else
                serviceAnswers = false;
            // The start without a cache leaves one behind.
            for (int tries = 0; tries < 20 && serviceAnswers; ++tries) {
                const auto entry = await(client.cache()->read(tokens.userId));
                if (entry && entry->has_value())
                    break;
                runUntil([] { return false; }, 100ms);
            }
            runUntil([] { return false; }, 200ms);
        }
        {
            Client client(server, tokens);
            // Without the stand-in's home the start above left no cache: write one.
            const auto entry = await(client.cache()->read(tokens.userId));
            if (!entry || !entry->has_value())
                awaitVoid(client.cache()->write(tokens.userId, madeContent(20)));
            if (const auto at = openOnce(client))
                fromCache.push_back(*at);
            runUntil([] { return false; }, 200ms);
        }
    }
    std::printf("opening \"首页\" afresh (%d runs each), from the page's creation to the first "
                "frame with a featured creator or a post card:\n",
                kRuns);
    reportSeries("  from the home cache", fromCache, 100);
    reportSeries("  from the stand-in, no cache", fromService, 0);
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runInPageBenchWorld(argc, argv, false, [](standin::StandinServer &server) {
        const auto tokens = signIn(server, kSelfPhone);
        if (!tokens) {
            std::fprintf(stderr, "13800000001 could not sign in\n");
            return 1;
        }
        openBench(server, *tokens);
        scrollBench(server, *tokens);
        return 0;
    });
}
