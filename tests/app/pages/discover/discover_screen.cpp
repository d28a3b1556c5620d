/*
 * Builds the discover page in a real window over a fake REST server and a virtual clock, and gives
 * tests ways to read it. The constructor prepares the replies, cache and provider container first,
 * then the router and window, because the page starts from what the container holds. The server's
 * handlers read the public JSON members at request time, so a test changes what the page receives
 * by assigning to them. The readers look either at pooled row widgets or at the list's full row
 * data. Tests call settle() to let replies arrive and advance() to move timers.
 */
#include "discover_screen.h"

#include "app/api/client/network_client_provider.h"
#include "app/components/shell/primary_tab_swipe_scope.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/session_startup.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/shell/remembered_primary_tab.h"
#include "app/session/session_store.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace orvat::test {

nlohmann::json discoverPost(qint64 id, qint64 authorId, const char *author, const char *title)
{
    // Published at 15:00 UTC, half an hour before the 15:30 at which the screen's virtual clock
    // starts, so the post's age does not depend on the day the test runs.
    return {{"id", id},
            {"post_type", "personal"},
            {"author", {{"id", authorId}, {"display_name", author}, {"avatar_url", ""}}},
            {"title", title},
            {"content", "正文"},
            {"content_preview", "摘要"},
            {"asset_count", 0},
            {"assets", nlohmann::json::array()},
            {"like_count", 3},
            {"comment_count", 1},
            {"published_at", "2026-12-16T15:00:00Z"},
            {"viewer", {{"is_liked", false}, {"is_bookmarked", false}}}};
}

nlohmann::json discoverCommunity(qint64 id, const char *name, bool joined)
{
    return {{"id", id},
            {"name", name},
            {"description", "一起玩"},
            {"member_count", 12},
            {"post_count", 3},
            {"creator", {{"id", 7}, {"display_name", "UP 主"}}},
            {"viewer", {{"is_joined", joined}, {"role", "member"}}}};
}

nlohmann::json discoverPage(const nlohmann::json &items, bool hasMore)
{
    nlohmann::json page = {{"items", items}, {"has_more", hasMore}};
    // The cursor goes with has_more: "c2" when more is to come, otherwise an explicit null rather
    // than a missing key.
    page["next_cursor"] = hasMore ? nlohmann::json("c2") : nlohmann::json(nullptr);
    return page;
}

// Members are initialised in the order the header declares them, whatever the order here: engine
// and clock come before server, and persistence needs both the engine's messenger and the server's
// address. Moving those declarations would use members before they exist. The start time is in
// milliseconds, times 1000 for microseconds.
DiscoverScreen::DiscoverScreen(std::optional<QString> remembered, BeforePage beforePage,
                               QSize size)
    : clock(std::make_shared<VirtualClock>(
          QDateTime(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC).toMSecsSinceEpoch() *
          1000))
    , server(clock)
    , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()), server.baseUrl(),
                                               engine.logger()))
    , swipes([this](int tab, PrimaryTabSwipeDirection direction) {
        // shellSwipes is declared after swipes, so this callback must not run until construction
        // is past both.
        shellSwipes.append({tab, direction});
    })
    , discovery(nlohmann::json::array(
          {discoverPost(1, 11, "山野"), discoverPost(2, 12, "小K", "露营")}))
    , following(nlohmann::json::array())
    , communities(nlohmann::json::array())
    , joined(nlohmann::json::array())
{
    applyAppTheme();
    serve();
    Preferences preferences(engine.messenger());
    runTask(preferences.open());
    // The display cache ships off; a test of the remembered sub-tab turns it on.
    auto cache = PrimaryPageCache::create(remembered ? DisplayCacheMode::Enabled
                                                     : DisplayCacheMode::Disabled,
                                          {preferences, SecureStore(engine.messenger()),
                                           std::shared_ptr<Clock>(clock), engine.logger(),
                                           QStringLiteral("prod:test")});
    // The same user id as in the token snapshot below; keep the two in step.
    cache->configure(QStringLiteral("42"), 1);
    if (remembered) {
        RememberedPrimaryTab tab(cache, QStringLiteral("discover"));
        // Run to its end before the page exists, so that the page finds the remembered sub-tab
        // when it starts.
        runTask(tab.select(*remembered));
    }
    const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                    QStringLiteral("entry_home"), QStringLiteral("42")};
    m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.host().log()),
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        sessionPersistenceProvider.overrideWithValue(persistence),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
        primaryPageCacheProvider.overrideWithValue(cache),
    });
    // Opens the preferences the container hands out; the ones opened above are a separate object.
    runTask(m_container->read(preferencesProvider).open());
    // The window and router are still null at this point, so the callback may use the container
    // and server but not page(), window(), location() or the row readers.
    if (beforePage)
        beforePage(*this);

    ProviderContainer &c = *m_container;
    RouterConfig config;
    config.initialLocation = QStringLiteral("/discover");
    config.routes = {
        Route{.path = QStringLiteral("/discover"),
              .builder = [&c](const RouteState &) { return new DiscoverPage(c); }},
        Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage},
        Route{.path = QStringLiteral("/communities/:community_id"), .builder = labelPage},
        Route{.path = QStringLiteral("/publish"), .builder = labelPage},
        Route{.path = QStringLiteral("/home/hall-of-fame"), .builder = labelPage},
    };
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scope = new ProviderScope(c);
    layout->addWidget(scope);
    // The scope is the router's parent and deletes it with the window, which is why m_router is a
    // QPointer and not an owner.
    m_router = new Router(std::move(config), scope);
    auto *view = new RouterView(m_router);
    scope->setChild(new PrimaryTabSwipeScope(&swipes, view));
    m_window->resize(size);
    m_window->show();
    settle();
}

DiscoverScreen::~DiscoverScreen()
{
    // The window goes first, while the container its page refers to is still alive. Events left
    // over are then run before the server and clock are destroyed.
    m_window.reset();
    drainEvents();
}

// Registers lasting handlers for the four lists. They leave hasMore at false, so a test of paging
// has to register a reply of its own.
void DiscoverScreen::serve()
{
    server.on("GET", kDiscovery, [this](const RecordedRequest &) {
        return FakeReply::envelope(discoverPage(discovery));
    });
    server.on("GET", kFollowing, [this](const RecordedRequest &) {
        return FakeReply::envelope(discoverPage(following));
    });
    server.on("GET", kCommunities, [this](const RecordedRequest &) {
        return FakeReply::envelope(discoverPage(communities));
    });
    server.on("GET", kMyCommunities, [this](const RecordedRequest &) {
        return FakeReply::envelope(discoverPage(joined));
    });
}

DiscoverPage *DiscoverScreen::page() const
{
    return m_window->findChild<DiscoverPage *>();
}

QString DiscoverScreen::location() const
{
    // A label page is recognised by being a QLabel; the discover page is not one, so it falls
    // through to the router's location.
    QWidget *top = m_router->rootNavigator()->topPage();
    if (auto *label = qobject_cast<QLabel *>(top))
        return label->text();
    return m_router->location();
}

int DiscoverScreen::selectedTab()
{
    return m_container->read(discoverViewModelProvider).selectedTab;
}

QList<DiscoverRowWidget *> DiscoverScreen::rows(int tab) const
{
    DiscoverTabList *tabList = list(tab);
    return tabList ? tabList->rowWidgets() : QList<DiscoverRowWidget *>();
}

QList<DiscoverRowWidget *> DiscoverScreen::rowsNamed(int tab, const QString &objectName) const
{
    QList<DiscoverRowWidget *> out;
    for (DiscoverRowWidget *row : rows(tab)) {
        // Rows come from a pool, so a hidden one can still carry the name from its last use.
        if (row->isVisible() && row->objectName() == objectName)
            out.append(row);
    }
    return out;
}

QStringList DiscoverScreen::rowSummary(int tab) const
{
    QStringList out;
    DiscoverTabList *tabList = list(tab);
    if (!tabList)
        return out;
    // Gives texts such as "post:标题" or "joined:" and a community's name. Kinds without a case of
    // their own, such as skeletons and the empty row, show their key.
    for (const DiscoverRow &row : tabList->rows()) {
        switch (row.kind) {
        case DiscoverRow::Kind::post:
            out.append(QStringLiteral("post:") + row.post.title);
            break;
        case DiscoverRow::Kind::sectionTitle:
            out.append(QStringLiteral("title:") + row.title);
            break;
        case DiscoverRow::Kind::community:
            out.append((row.joined ? QStringLiteral("joined:") : QStringLiteral("recommended:")) +
                       row.community.name);
            break;
        default:
            out.append(row.key);
        }
    }
    return out;
}

// Network replies arrive in real time; the virtual clock only moves the
// timers under test.
void DiscoverScreen::settle()
{
    // The first drain lets requests go out, the wait gives the loopback replies time to come in,
    // and the second drain handles what they set off.
    drainEvents();
    QTest::qWait(30);
    drainEvents();
}

void DiscoverScreen::advance(std::chrono::milliseconds by)
{
    // Due timers fire first; the drain then runs the events they posted, so the page is up to date
    // on return.
    clock->advance(by);
    drainEvents();
}

} // namespace orvat::test
