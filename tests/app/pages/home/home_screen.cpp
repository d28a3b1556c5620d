/*
 * Builds JSON answers for the home endpoint and a fixture that runs HomePage in a real window
 * against a fake server. The constructor works in a fixed order: server answers, cache and
 * provider overrides, the caller's hook, then the router, the window and a first settle. The home
 * answer is read from a member at request time, so a test can change it between loads. Tests then
 * drive the page through its window, let replies land with settle() and move timers with
 * advance(). Teardown removes the window while the container and server still exist.
 */
#include "home_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/session_startup.h"
#include "app/services/home/banner_url_opener.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "app/viewmodels/home/home_viewer_creator_id.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QUrl>
#include <functional>
#include <QTest>
#include <QVBoxLayout>

namespace orvat::test {

namespace {

// Records the link before answering, so a launch that linkOpens refuses still shows up in
// openedLinks. The coroutine holds a plain pointer, so the screen has to outlive the opener bound
// to it.
QCoro::Task<bool> recordLaunch(HomeScreen *screen, QUrl url)
{
    screen->openedLinks.append(url.toString());
    co_return screen->linkOpens;
}

} // namespace

// An argument left out leaves its key out of the object altogether instead of sending null: an
// "activity" banner given {} and 5 carries activity_id 5 and has no creator_id or target_value.
nlohmann::json homeBanner(qint64 id, const char *title, const char *type,
                          std::optional<qint64> creatorId, std::optional<qint64> activityId,
                          const char *value)
{
    nlohmann::json banner = {{"id", id}, {"title", title}, {"cover_url", ""},
                             {"target_type", type}};
    if (creatorId)
        banner["creator_id"] = *creatorId;
    if (activityId)
        banner["activity_id"] = *activityId;
    if (value)
        banner["target_value"] = value;
    return banner;
}

nlohmann::json homeCreator(qint64 id, const char *name, bool following, qint64 followers)
{
    return {{"id", id},
            {"display_name", name},
            {"intro", "认真做内容"},
            {"avatar_url", ""},
            {"follower_count", followers},
            {"is_following", following},
            {"main_interests", nlohmann::json::array({{{"name", "美食"}}})}};
}

// The author's id is the creator's id plus 100, so creator 8 writes as author 108 and code that
// mixes the two ids up gets a different number. The publishing time lies half an hour before the
// 15:30 at which the screen's clock starts.
nlohmann::json homePost(qint64 id, qint64 creatorId, const char *author, const char *title)
{
    return {{"id", id},
            {"creator_id", creatorId},
            {"author", {{"id", creatorId + 100}, {"display_name", author}, {"avatar_url", ""}}},
            {"title", title},
            {"content_preview", "第一次发帖，请多关照。"},
            {"cover_url", ""},
            {"is_following", false},
            {"post_type", "creator"},
            {"published_at", "2026-12-16T15:00:00Z"},
            {"like_count", 2},
            {"comment_count", 1},
            {"viewer", {{"is_liked", false}, {"is_bookmarked", false}}}};
}

// Creator 7 is the one the screen's container names as the viewer, so the second banner, the
// second featured creator and post 502 are the viewer's own. Creator 9 has a post but is not among
// the featured creators.
nlohmann::json homePayload()
{
    return {{"categories",
             nlohmann::json::array({{{"code", "food"}, {"name", "美食"}},
                                    {{"code", "travel"}, {"name", "旅行"}}})},
            {"banners", nlohmann::json::array({homeBanner(1, "冬日市集", "activity", {}, 5),
                                               homeBanner(2, "认识山野", "creator", 7)})},
            {"category_operations",
             nlohmann::json::array({homeBanner(31, "本周美食榜", "creator", 8)})},
            {"featured_creators",
             nlohmann::json::array({homeCreator(8, "山野"), homeCreator(7, "我自己")})},
            {"new_creator_posts",
             nlohmann::json::array({homePost(501, 8, "山野", "第一篇"),
                                    homePost(502, 7, "我自己", "我的第一篇"),
                                    homePost(503, 9, "小K", "露营")})}};
}

nlohmann::json emptyHomePayload()
{
    nlohmann::json payload = homePayload();
    for (const char *key :
         {"banners", "category_operations", "featured_creators", "new_creator_posts"})
        payload[key] = nlohmann::json::array();
    return payload;
}

// Members initialise in the header's order, which matters here: the server needs the clock, and
// the persistence needs both the engine's messenger and the server's base URL. Milliseconds times
// 1000 gives the clock its start in microseconds.
HomeScreen::HomeScreen(BeforePage beforePage, QSize size)
    : clock(std::make_shared<VirtualClock>(
          QDateTime(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC).toMSecsSinceEpoch() * 1000))
    , server(clock)
    , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
    , home(homePayload())
{
    applyAppTheme();
    // Reads home when a request comes in instead of copying it now, so assigning screen.home
    // changes the next answer.
    server.on("GET", kHome, [this](const RecordedRequest &) { return FakeReply::envelope(home); });
    // The companion card stays out of the way.
    server.on("GET", QStringLiteral("/api/v1/companion/status"),
              FakeReply::envelope({{"enabled", false}, {"history_enabled", false}}));
    Preferences preferences(engine.messenger());
    runTask(preferences.open());
    auto cache = PrimaryPageCache::create(DisplayCacheMode::Disabled,
                                          {preferences, SecureStore(engine.messenger()),
                                           std::shared_ptr<Clock>(clock), engine.logger(),
                                           QStringLiteral("prod:test")});
    cache->configure(QStringLiteral("42"), 1);
    const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), QStringLiteral("42")};
    // The launcher counts what it is asked to open and answers as the screen says.
    auto opener = std::make_shared<BannerUrlOpener>(
        std::bind_front(recordLaunch, this), QStringLiteral("sorvane.example"));
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
        primaryPageCacheProvider.overrideWithValue(cache),
        homeViewerCreatorIdProvider.overrideWithValue(std::optional<qint64>(7)),
        bannerUrlOpenerProvider.overrideWithValue(std::move(opener)),
    });
    runTask(m_container->read(preferencesProvider).open());
    // The hook runs with the container ready but no window or router yet. It may change answers or
    // provider state, but page(), window() and location() would dereference null.
    if (beforePage)
        beforePage(*this);

    ProviderContainer &c = *m_container;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/home");
    config.routes = {
        Route{.path = QStringLiteral("/home"),
              .builder = [&c](const RouteState &) { return new HomePage(c); }},
        Route{.path = QStringLiteral("/home/activity"), .builder = labelPage},
        Route{.path = QStringLiteral("/home/hall-of-fame"), .builder = labelPage},
        Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage},
        Route{.path = QStringLiteral("/creators/:creator_id"), .builder = labelPage},
        Route{.path = QStringLiteral("/activities/:activity_id"), .builder = labelPage},
        Route{.path = QStringLiteral("/treasure-creators"), .builder = labelPage},
        Route{.path = QStringLiteral("/search"), .builder = labelPage},
    };
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProviderScope(c);
    layout->addWidget(scope);
    // The router is a child of the scope, which the window owns through its layout. Destroying the
    // window therefore destroys the router too, and the QPointer member goes null by itself.
    m_router = new Router(std::move(config), scope);
    scope->setChild(new RouterView(m_router));
    m_window->resize(size);
    m_window->show();
    settle();
}

HomeScreen::~HomeScreen()
{
    // The home page was built on a reference to the container, so the window goes first. Draining
    // afterwards handles what it left queued while the engine, server and container are still
    // alive.
    m_window.reset();
    drainEvents();
}

HomePage *HomeScreen::page() const
{
    return m_window->findChild<HomePage *>();
}

QString HomeScreen::location() const
{
    QWidget *top = m_router->rootNavigator()->topPage();
    if (auto *label = qobject_cast<QLabel *>(top))
        return label->text();
    return m_router->location();
}

// Network replies arrive in real time; the virtual clock only moves the
// timers under test.
void HomeScreen::settle()
{
    drainEvents();
    // The first drain gets queued work going, 30 ms of real event loop give replies time to
    // arrive, and the second drain handles what they queued.
    QTest::qWait(30);
    drainEvents();
}

void HomeScreen::advance(std::chrono::milliseconds by)
{
    // Due timers fire without real waiting. If one of them sends a request, its reply still needs
    // settle().
    clock->advance(by);
    drainEvents();
}

} // namespace orvat::test
