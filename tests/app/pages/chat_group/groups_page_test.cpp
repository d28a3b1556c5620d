/*
 * Drives the groups page, with its joined, managed and recommended lists, in a routed window and
 * compares rows, messages, requests and navigation with what is expected. The tests build a
 * GroupsScreen, which registers the list replies, prepares the cache and the session, runs an
 * optional hook and then shows the window. Its public JSON lists are read when a request arrives,
 * so a test can change them before the next load. Tests wait for replies with settle() or
 * waitUntil(), and move slides along with advance().
 */
#include "app/api/chat_group/group_summary_cache.h"
#include "app/api/client/network_client_provider.h"
#include "app/components/chat_group/chat_group_collection_body.h"
#include "app/components/chat_group/chat_group_collection_card.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_page_view.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/offline/primary_offline_notice.h"
#include "app/components/shell/primary_tab_swipe_scope.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/chat_group/group_qr_scan_page.h"
#include "app/pages/chat_group/groups_tab_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/shell/remembered_primary_tab.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/stores/shell/primary_tab_swipe_controller.h"
#include "app/stores/shell/primary_tabs.h"
#include "app/viewmodels/chat_group/chat_group_collection_state.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// These paths serve both to register replies and to count requests. The joined and managed lists
// share this first one and differ by query, so a count on it covers both.
const QString kMine = QStringLiteral("/api/v1/me/chat-groups");
const QString kRecommended = QStringLiteral("/api/v1/chat-groups/recommendations");
const QString kSearch = QStringLiteral("/api/v1/chat-groups/search");

// The role is a JSON value and not a string, so that null can stand for a viewer without one.
// Twelve of 200 places are taken, which leaves room to join, and the provider id follows from the
// id: 101 gives "@TGS#101".
nlohmann::json summary(qint64 id, const char *name, nlohmann::json role, const char *membership,
                       const char *policy = "open")
{
    return {{"id", id},
            {"name", name},
            {"group_status", "active"},
            {"my_role", role},
            {"my_status", membership},
            {"member_count", 12},
            {"member_limit", 200},
            {"join_policy", policy},
            {"provider_group_id", QStringLiteral("@TGS#%1").arg(id).toStdString()},
            {"joined_at", "2026-03-07T01:05:00Z"}};
}

// A group the viewer is not in: no join time.
nlohmann::json outside(qint64 id, const char *name, const char *policy)
{
    // Null role and status "none" together describe a non-member, which is what makes a
    // recommended row offer to join or apply.
    nlohmann::json group = summary(id, name, nullptr, "none", policy);
    group.erase("joined_at");
    return group;
}

// The groups tab at "/groups" in a window over a loopback service, signed in
// as user 42, inside the shell's swipe scope, with label pages for the places
// it leads to and the scan page on its route. The display cache is on, with
// `remembered` stored as the tab shown last.
class GroupsScreen
{
public:
    // Runs once the container is up, before the page is built.
    using BeforePage = std::function<void(GroupsScreen &)>;

    // Order is the point here: replies are registered first, the remembered tab is stored before
    // the page could read it, and the hook runs before the routes exist. The constructor ends with
    // the page shown and its first load under way.
    explicit GroupsScreen(std::optional<QString> remembered = std::nullopt,
                          BeforePage beforePage = {})
        : clock(std::make_shared<VirtualClock>(
              QDateTime(QDate(2026, 12, 16), QTime(15, 30)).toMSecsSinceEpoch() * 1000))
        , server(clock)
        , persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()),
                                                   server.baseUrl(), engine.logger()))
        , swipes([this](int tab, PrimaryTabSwipeDirection direction) {
            // Runs when a swipe is reported, well after construction, so it may use `shellSwipes`
            // although that member is declared later.
            shellSwipes.append({tab, direction});
        })
    {
        applyAppTheme();
        // Done before a page exists to send requests. A hook may still replace these replies or
        // queue one in front of them.
        serve();
        Preferences preferences(engine.messenger());
        runTask(preferences.open());
        auto cache = PrimaryPageCache::create(DisplayCacheMode::Enabled,
                                              {preferences, SecureStore(engine.messenger()),
                                               std::shared_ptr<Clock>(clock), engine.logger(),
                                               QStringLiteral("prod:test")});
        // The cache is set up for user 42, the same id as in the session tokens below, before the
        // remembered tab is written to it.
        cache->configure(QStringLiteral("42"), 1);
        if (remembered) {
            // The name "groups" has to match the one the page uses, as the test of the tab slide
            // confirms by reading the page's choice back under it.
            RememberedPrimaryTab tab(cache, QStringLiteral("groups"));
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
        // The container has its own preferences object, separate from the one opened above for the
        // cache, and it is opened before the hook can reach it.
        runTask(m_container->read(preferencesProvider).open());
        // In the hook container() and the server are usable, but page(), window() and router() are
        // not, since the window is built further down.
        if (beforePage)
            beforePage(*this);

        // Captured by the route builders, which is why the container must outlive the window.
        ProviderContainer &c = *m_container;
        RouterConfig config;
        config.initialLocation = QStringLiteral("/groups");
        // Keep the create path ahead of the pattern with an id, which the word "create" would also
        // fit.
        config.routes = {
            Route{.path = QStringLiteral("/groups"),
                  .builder = [&c](const RouteState &) { return new GroupsPage(c); }},
            Route{.path = QStringLiteral("/chat-groups/create"), .builder = labelPage},
            Route{.path = QStringLiteral("/chat-groups/:chat_group_id"), .builder = labelPage},
            Route{.path = QStringLiteral("/chat-group-invitations"), .builder = labelPage},
            Route{.path = QStringLiteral("/messages/scan"),
                  .builder =
                      [&c](const RouteState &) {
                          return new GroupQrScanPage(c.read(appLifecycleProvider));
                      }},
        };
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(c);
        layout->addWidget(scope);
        m_router = new Router(std::move(config), scope);
        auto *view = new RouterView(m_router);
        setOverlayClock(view->overlay(), clock.get());
        // Stands in for the shell around the tab: a swipe the page passes on ends up in
        // `shellSwipes` instead of changing a real shell tab.
        scope->setChild(new PrimaryTabSwipeScope(&swipes, view));
        m_window->resize(390, 760);
        m_window->show();
        settle();
    }

    // The window is destroyed while the container and server are still alive, and the drain
    // handles the deletions its widgets posted.
    ~GroupsScreen()
    {
        m_window.reset();
        drainEvents();
    }

    void serve()
    {
        server.on("GET", kMine, [this](const RecordedRequest &request) {
            // The managed tab is told apart by its query value alone. With has_more false no list
            // asks for a second page, which keeps the request counts in the tests predictable.
            const bool managed = request.query.queryItemValue("managed_only") == "true";
            return FakeReply::envelope(
                {{"items", managed ? managedGroups : joinedGroups}, {"has_more", false}});
        });
        server.on("GET", kRecommended, [this](const RecordedRequest &) {
            return FakeReply::envelope({{"items", recommended}, {"has_more", false}});
        });
    }

    ProviderContainer &container() { return *m_container; }
    GroupsPage *page() const { return m_window->findChild<GroupsPage *>(); }
    QWidget &window() { return *m_window; }
    Router &router() { return *m_router; }
    ChatGroupCollectionBody *body(GroupsTabKind kind) const { return page()->body(kind); }

    // The accessible text holds a whole row in one string, such as "城市咖啡地图，成员，成员：12", so comparing
    // it checks name, role, count and join label together without reading pixels.
    QStringList rowTexts(GroupsTabKind kind) const
    {
        QStringList texts;
        const auto *model = body(kind)->listView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data(Qt::AccessibleTextRole).toString());
        return texts;
    }

    // A label page shows the location it was opened for, so its text tells what is really on top.
    // For other pages the router's own record is used.
    QString location() const
    {
        QWidget *top = m_router->rootNavigator()->topPage();
        if (auto *label = qobject_cast<QLabel *>(top))
            return label->text();
        return m_router->location();
    }

    // Looks the presenter up from the groups page, so that page must exist. No presenter or no
    // current toast both give an empty string.
    QString toast() const
    {
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(page());
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }

    // Network replies arrive in real time; the virtual clock only moves
    // the timers under test.
    void settle()
    {
        // The first drain lets pending requests go out, the 30 real milliseconds give the loopback
        // server time to answer, and the second drain delivers the answers. A test that depends on
        // a particular reply should use waitUntil() instead of relying on this pause.
        drainEvents();
        QTest::qWait(30);
        drainEvents();
    }

    // Moves timers and then lets widgets react to them. It gives the network no time, so a load
    // still needs a wait of its own.
    void advance(std::chrono::milliseconds by)
    {
        clock->advance(by);
        drainEvents();
    }

    // Built first and destroyed last of the members, because the cache, persistence and container
    // are made from its messenger.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock;
    FakeRestServer server;
    std::shared_ptr<SecureSessionPersistence> persistence;
    PrimaryTabSwipeController swipes;
    // Pairs of the shell tab the swipe started from and its direction, in order of arrival.
    QList<std::pair<int, PrimaryTabSwipeDirection>> shellSwipes;
    // Group 101 is in this list and in the managed one, since the viewer owns it, while 102 is a
    // plain membership.
    nlohmann::json joinedGroups =
        nlohmann::json::array({summary(101, "周末徒步小分队", "owner", "active", "approval"),
                               summary(102, "城市咖啡地图", "member", "active")});
    nlohmann::json managedGroups =
        nlohmann::json::array({summary(101, "周末徒步小分队", "owner", "active", "approval")});
    nlohmann::json recommended =
        nlohmann::json::array({outside(201, "桌游夜", "approval"), outside(202, "读书会", "open")});

private:
    // Declared before the window, so that even plain member destruction would take the window down
    // first.
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    // The scope in the window owns the router, so this is a guarded pointer and not an owner.
    QPointer<Router> m_router;
};

// The position is in the widget's own coordinates. For a row, pass the list's viewport, because
// visualRect() is measured there.
void click(QWidget *widget, const QPoint &pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

TEST(GroupsPage, TheJoinedTabListsTheGroupsAndARowOpensItsDetail)
{
    GroupsScreen screen;
    ASSERT_TRUE(waitUntil([&] {
        return (screen.body(GroupsTabKind::joined)->shown()) ==
               (ChatGroupCollectionBody::Shown::list);
    }));
    // The expected time is converted from UTC the way the page must do it, so the test holds in
    // any zone: 01:05 becomes "03-07 09:05" at UTC+8.
    const QString joinedAt = QDateTime(QDate(2026, 3, 7), QTime(1, 5), Qt::UTC)
                                 .toLocalTime()
                                 .toString(QStringLiteral("MM-dd HH:mm"));
    EXPECT_EQ(screen.rowTexts(GroupsTabKind::joined),
              (QStringList{QStringLiteral("周末徒步小分队，群主，成员：12 · 加入：") + joinedAt,
                           QStringLiteral("城市咖啡地图，成员，成员：12 · 加入：") + joinedAt}));
    EXPECT_EQ(screen.page()->searchEdit()->placeholderText(), QStringLiteral("搜索已加入的社群"));
    saveSnapshots(screen.window(), QStringLiteral("groups-joined"));

    ChatGroupCollectionListView *list = screen.body(GroupsTabKind::joined)->listView();
    click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_TRUE(
        waitUntil([&] { return (screen.location()) == (QStringLiteral("/chat-groups/102")); }));
}

TEST(GroupsPage, TheSavedFirstPageShowsAtOnceAndAMarkerStandsInForItsGroup)
{
    // Saves group 101 as the first page, then holds back the server's answer. Until the release
    // below, the saved copy is the one possible source of rows.
    const auto prepare = [](GroupsScreen &screen) {
        ChatGroupSummary saved;
        saved.id = 101;
        saved.name = QStringLiteral("旧名字");
        saved.memberCount = 5;
        runTask(screen.container()
                    .read(groupSummaryCacheProvider)
                    ->write(QStringLiteral("42"), GroupSummaryTab::joined, {saved}));
        screen.server.on("GET", kMine, FakeReply::held());
    };
    GroupsScreen screen(std::nullopt, prepare);
    ChatGroupCollectionBody *joined = screen.body(GroupsTabKind::joined);
    ASSERT_TRUE(
        waitUntil([&] { return (joined->shown()) == (ChatGroupCollectionBody::Shown::list); }));
    // A saved row is never taken as a membership: no role pill.
    EXPECT_EQ(screen.rowTexts(GroupsTabKind::joined),
              (QStringList{QStringLiteral("旧名字，成员：5")}));
    EXPECT_FALSE(joined->refreshProgress()->isVisible()); // quiet: the display cache is on

    auto fresh = summary(102, "城市咖啡地图", "member", "active");
    fresh.erase("joined_at");
    // The saved page may show before the fresh read has even reached the server.
    ASSERT_TRUE(waitUntil([&] { return screen.server.heldCount() == 1; }));
    // The answer carries group 102 and not 101, so the changed row shows that the fresh page
    // replaces the saved one instead of being merged with it.
    ASSERT_TRUE(screen.server.release(
        FakeReply::envelope({{"items", nlohmann::json::array({fresh})}, {"has_more", false}})));
    ASSERT_TRUE(waitUntil([&] {
        return (screen.rowTexts(GroupsTabKind::joined)) ==
               ((QStringList{QStringLiteral("城市咖啡地图，成员，成员：12")}));
    }));

    // Keeps id 102 but changes the name and role. The row must take both over from this cached
    // profile, with no new reply from the server involved.
    ChatGroupSummary refreshed = ChatGroupSummary::fromJson(fresh);
    refreshed.name = QStringLiteral("咖啡地图 2.0");
    refreshed.viewerRole = QStringLiteral("admin");
    screen.container()
        .read(chatGroupMembershipProfileRefreshesProvider.notifier())
        .cache(std::make_shared<const ChatGroupSummary>(refreshed));
    ASSERT_TRUE(waitUntil([&] {
        return (screen.rowTexts(GroupsTabKind::joined)) ==
               ((QStringList{QStringLiteral("咖啡地图 2.0，管理员，成员：12")}));
    }));
}

TEST(GroupsPage, EachEmptyTabSaysWhyAndAFailedFirstLoadOffersARetry)
{
    const auto prepare = [](GroupsScreen &screen) {
        screen.managedGroups = nlohmann::json::array();
        screen.recommended = nlohmann::json::array();
        // One queued failure meets the first request, which is the joined tab's. Later requests on
        // the same path get the registered reply: an empty list for the managed tab and two groups
        // for the retry.
        screen.server.enqueue("GET", kMine,
                              FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400));
    };
    GroupsScreen screen(std::nullopt, prepare);
    screen.page()->selectTab(GroupsTabKind::managed);
    // 300 ms is longer than the 220 ms slide, so one tab change is finished before the next
    // begins.
    screen.advance(std::chrono::milliseconds(300));
    screen.page()->selectTab(GroupsTabKind::recommended);
    screen.advance(std::chrono::milliseconds(300));
    const struct
    {
        GroupsTabKind tab;
        const char *title;
        const char *message;
    } cases[] = {
        {GroupsTabKind::managed, "还没有管理的社群", "加入社群后，可以在这里快速回到聊天入口。"},
        {GroupsTabKind::recommended, "暂无热门社群推荐", "更多社群正在准备中。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        ChatGroupCollectionBody *body = screen.body(c.tab);
        ASSERT_NE(body, nullptr);
        ASSERT_TRUE(
            waitUntil([&] { return (body->shown()) == (ChatGroupCollectionBody::Shown::empty); }));
        EXPECT_EQ(body->emptyTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(body->emptyMessage(), QString::fromUtf8(c.message));
    }

    // The joined tab's first load failed.
    ChatGroupCollectionBody *joined = screen.body(GroupsTabKind::joined);
    ASSERT_TRUE(
        waitUntil([&] { return (joined->shown()) == (ChatGroupCollectionBody::Shown::error); }));
    auto *retry = joined->findChild<QPushButton *>(QStringLiteral("chat-group-collection-retry"));
    ASSERT_NE(retry, nullptr);
    // The error was checked while another tab was in front. The joined tab is brought back first
    // so that the retry button is on screen when it is clicked.
    screen.page()->selectTab(GroupsTabKind::joined);
    screen.advance(std::chrono::milliseconds(300));
    click(retry, retry->rect().center());
    ASSERT_TRUE(
        waitUntil([&] { return (joined->shown()) == (ChatGroupCollectionBody::Shown::list); }));
    EXPECT_EQ(screen.rowTexts(GroupsTabKind::joined).size(), 2);
}

TEST(GroupsPage, AnotherAccountGetsItsOwnLists)
{
    GroupsScreen screen;
    ASSERT_TRUE(waitUntil([&] {
        return (screen.body(GroupsTabKind::joined)->shown()) ==
               (ChatGroupCollectionBody::Shown::list);
    }));
    // Changed before the session switches, because the switch itself triggers the new read.
    screen.joinedGroups = nlohmann::json::array({summary(301, "跑步群", "admin", "active")});
    screen.container()
        .read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    // The second request has to come from the change of user, as nothing else here reloads the
    // list. Waiting for it first separates a missing reload from a wrong row.
    ASSERT_TRUE(waitUntil([&] { return (screen.server.count("GET", kMine)) == (2); }));
    ASSERT_TRUE(waitUntil([&] {
        // value(0) gives an empty string while the list has no rows, so polling during the switch
        // does not read past the end.
        return screen.rowTexts(GroupsTabKind::joined)
            .value(0)
            .startsWith(QStringLiteral("跑步群，管理员"));
    }));
    EXPECT_EQ(screen.rowTexts(GroupsTabKind::joined).size(), 1);
}

TEST(GroupsPage, TheSearchFieldFiltersWhatIsLoadedAndSaysWhenNothingMatches)
{
    GroupsScreen screen;
    ASSERT_TRUE(waitUntil([&] {
        return (screen.body(GroupsTabKind::joined)->shown()) ==
               (ChatGroupCollectionBody::Shown::list);
    }));
    // Neither loaded name contains this text, so the list empties although both groups remain
    // loaded, and clearing the field brings them back.
    QTest::keyClicks(screen.page()->searchEdit(), QStringLiteral("COFFEE"));
    screen.settle();
    ChatGroupCollectionBody *joined = screen.body(GroupsTabKind::joined);
    EXPECT_EQ(joined->shown(), ChatGroupCollectionBody::Shown::empty);
    EXPECT_EQ(joined->emptyTitle(), QStringLiteral("没有找到匹配的社群"));
    EXPECT_EQ(joined->emptyMessage(), QStringLiteral("仅搜索当前已加载的社群。"));
    EXPECT_TRUE(screen.page()->clearButton()->isVisible());

    click(screen.page()->clearButton(), screen.page()->clearButton()->rect().center());
    screen.settle();
    EXPECT_TRUE(screen.page()->searchEdit()->text().isEmpty());
    EXPECT_FALSE(screen.page()->clearButton()->isVisible());
    EXPECT_EQ(joined->shown(), ChatGroupCollectionBody::Shown::list);
    EXPECT_EQ(screen.server.count("GET", kMine), 1); // filtering never asks the service
}

TEST(GroupsPage, TheRememberedTabOpensOnlyWhenItStillExists)
{
    struct Case
    {
        const char *stored;
        GroupsTabKind shown;
    };
    // "managed" names a tab and is restored, whereas "hot" names none and falls back to the joined
    // tab.
    for (const Case &c :
         {Case{"managed", GroupsTabKind::managed}, Case{"hot", GroupsTabKind::joined}}) {
        SCOPED_TRACE(c.stored);
        GroupsScreen screen(QString::fromUtf8(c.stored));
        ASSERT_TRUE(waitUntil([&] { return (screen.page()->currentTab()) == (c.shown); }));
        // The tab is checked again after settling, to catch a late change by a restore or a load.
        // The tab kinds double as indexes into the bar and the pages.
        screen.settle();
        EXPECT_EQ(screen.page()->currentTab(), c.shown);
        EXPECT_EQ(screen.page()->tabBar()->selectedIndex(), int(c.shown));
        EXPECT_EQ(screen.page()->pageView()->currentPage(), int(c.shown));
    }
}

TEST(GroupsPage, ATabTapSlidesThereIn220MillisecondsAndIsRemembered)
{
    GroupsScreen screen;
    screen.page()->selectTab(GroupsTabKind::recommended);
    screen.advance(std::chrono::milliseconds(100));
    // After 100 ms the position must lie strictly between page 0 and page 2. Having no position
    // yet turns into -1 and fails the lower bound.
    const qreal halfway = screen.page()->pageController()->page().value_or(-1);
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 2.0);
    // 100 + 130 = 230 ms, just past the 220 ms the slide takes, so the position must now be
    // exactly 2.
    screen.advance(std::chrono::milliseconds(130));
    EXPECT_EQ(screen.page()->pageController()->page(), 2.0);
    EXPECT_EQ(screen.page()->currentTab(), GroupsTabKind::recommended);
    EXPECT_EQ(screen.page()->searchEdit()->placeholderText(), QStringLiteral("搜索推荐社群"));
    EXPECT_EQ(screen.page()->offlineNotice()->view(), QStringLiteral("groups:recommended"));
    screen.settle();
    ASSERT_TRUE(waitUntil([&] {
        return (screen.body(GroupsTabKind::recommended)->shown()) ==
               (ChatGroupCollectionBody::Shown::list);
    }));
    EXPECT_EQ(screen.rowTexts(GroupsTabKind::recommended),
              (QStringList{QStringLiteral("桌游夜，成员：12，申请加入"),
                           QStringLiteral("读书会，成员：12，加入群聊")}));
    saveSnapshots(screen.window(), QStringLiteral("groups-recommended"));
    // Reads through a new object over the same cache, so the answer comes from what the page
    // stored and not from the page's own state.
    RememberedPrimaryTab stored(screen.container().read(primaryPageCacheProvider),
                                QStringLiteral("groups"));
    EXPECT_EQ(runTask(stored.restore()), QStringLiteral("recommended"));
}

// A sideways wheel over the lists: `dx` per step, the last step ending it.
void swipe(GroupsScreen &screen, int dx, int steps = 6)
{
    OrvatPageView *view = screen.page()->pageView();
    const QPointF at = QRectF(view->rect()).center();
    for (int i = 0; i < steps; ++i) {
        // With the default six steps of -30 the wheel travels -180 pixels. The closing event
        // carries its share too, and its ScrollEnd phase is what tells the view the gesture is
        // over.
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(dx, 0), QPoint(dx * 4, 0), Qt::NoButton,
                          Qt::NoModifier, i + 1 == steps ? Qt::ScrollEnd : Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(view, &event);
    }
    // Leaves time for the slide that follows the gesture, so callers can check the tab straight
    // away.
    screen.advance(std::chrono::milliseconds(400));
}

TEST(GroupsPage, ASwipePastTheLastInnerTabMovesTheShellOnAndOneFromTheFirstTurnsTheTab)
{
    GroupsScreen screen;
    // From the first tab there is a neighbour to turn to, so the swipe is used up inside the page
    // and the shell hears nothing.
    swipe(screen, -30);
    EXPECT_TRUE(screen.shellSwipes.isEmpty());
    EXPECT_EQ(screen.page()->currentTab(), GroupsTabKind::managed);

    screen.page()->selectTab(GroupsTabKind::recommended);
    screen.advance(std::chrono::milliseconds(300));
    // The same gesture on the last tab has nowhere to go inside, so it is handed to the shell once
    // and the inner tab stays put.
    swipe(screen, -30);
    ASSERT_EQ(screen.shellSwipes.size(), 1);
    EXPECT_EQ(screen.shellSwipes[0].first, int(groupsTab));
    EXPECT_EQ(screen.shellSwipes[0].second, PrimaryTabSwipeDirection::left);
    EXPECT_EQ(screen.page()->currentTab(), GroupsTabKind::recommended);
}

TEST(GroupsPage, JoiningFromTheRecommendationsAppliesOrJoinsOnceAndDropsTheRow)
{
    GroupsScreen screen;
    // Group 201 needs approval, so its reply is "pending" and the toast speaks of an application.
    // Group 202 is open and answers "active", which gives the joined wording.
    screen.server.on("PUT", QStringLiteral("/api/v1/chat-groups/201/membership"),
                     FakeReply::envelope({{"membership_status", "pending"}}));
    screen.page()->selectTab(GroupsTabKind::recommended);
    screen.advance(std::chrono::milliseconds(300));
    ChatGroupCollectionBody *body = screen.body(GroupsTabKind::recommended);
    ASSERT_TRUE(
        waitUntil([&] { return (body->shown()) == (ChatGroupCollectionBody::Shown::list); }));
    ChatGroupCollectionListView *list = body->listView();
    const QRectF row = list->visualRect(list->model()->index(0, 0));
    // The button is painted inside the row and is no widget of its own, so its place is worked out
    // from the row's rectangle.
    const QPoint button = ChatGroupCollectionListView::joinButtonRect(row).center().toPoint();
    click(list->viewport(), button);
    click(list->viewport(), button); // a second press while the first runs
    ASSERT_TRUE(waitUntil([&] { return (screen.toast()) == (QStringLiteral("申请已提交")); }));
    EXPECT_EQ(screen.server.count("PUT", QStringLiteral("/api/v1/chat-groups/201/membership")), 1);
    EXPECT_EQ(screen.rowTexts(GroupsTabKind::recommended),
              (QStringList{QStringLiteral("读书会，成员：12，加入群聊")}));
    // Pressing the button must not count as a click on the row, which would have opened the
    // group's detail.
    EXPECT_EQ(screen.location(), QStringLiteral("/groups"));

    // From the keyboard: Space on the row presses its button.
    screen.server.on("PUT", QStringLiteral("/api/v1/chat-groups/202/membership"),
                     FakeReply::envelope({{"membership_status", "active"}}));
    // The key goes to the focused list and acts on its current row. Row 0 is now group 202,
    // because 201 was dropped after the application.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return (screen.toast()) == (QStringLiteral("已加入群聊")); }));
    EXPECT_EQ(screen.location(), QStringLiteral("/groups"));
}

TEST(GroupsPage, TheNumberSheetFindsAGroupAndOpensIt)
{
    GroupsScreen screen;
    screen.server.on("GET", kSearch, [](const RecordedRequest &) {
        auto group = summary(21, "读书会", "member", "active");
        // Equals the member limit of 200 from summary().
        group["member_count"] = 200; // joined and full reads as joined
        return FakeReply::envelope({{"items", nlohmann::json::array({group})}});
    });
    screen.page()->runAction(GroupsAction::find);
    screen.settle();
    auto *input = screen.window().findChild<QLineEdit *>(QStringLiteral("group-code-search-input"));
    ASSERT_NE(input, nullptr);
    auto *submit =
        screen.window().findChild<QPushButton *>(QStringLiteral("group-code-search-submit"));
    ASSERT_NE(submit, nullptr);

    // Seven characters follow the underscore where eight are needed, so the number is refused with
    // an example and no request is sent.
    QTest::keyClicks(input, QStringLiteral("group_a1b2c3d"));
    click(submit, submit->rect().center());
    screen.settle();
    auto *error = screen.window().findChild<QLabel *>(QStringLiteral("group-code-search-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("请输入完整群号，例如 group_a1b2c3d4"));
    EXPECT_EQ(screen.server.count("GET", kSearch), 0);

    input->clear();
    // Spaces around it and capitals are accepted: the request must carry the trimmed, lower-case
    // "group_a1b2c3d4". Return is used this time, so both ways of submitting are covered.
    QTest::keyClicks(input, QStringLiteral(" GROUP_A1B2C3D4 "));
    QTest::keyClick(input, Qt::Key_Return);
    auto *card =
        screen.window().findChild<QPushButton *>(QStringLiteral("group-code-search-result"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    // Reads the newest request, so this relies on the search being the last thing sent.
    EXPECT_EQ(screen.server.requests().last().query.queryItemValue("group_code"), "group_a1b2c3d4");
    EXPECT_EQ(card->accessibleName(), QStringLiteral("读书会，200 人 · 已加入\n查看社群详情"));
    EXPECT_FALSE(error->isVisible());
    screen.advance(std::chrono::milliseconds(500)); // the sheet has slid in
    saveSnapshots(screen.window(), QStringLiteral("groups-number-sheet"));

    click(card, card->rect().center());
    ASSERT_TRUE(
        waitUntil([&] { return (screen.location()) == (QStringLiteral("/chat-groups/21")); }));
}

TEST(GroupsPage, TheMenuEntriesLeadToCreationAndTheApplications)
{
    const struct
    {
        GroupsAction action;
        const char *location;
    } cases[] = {
        {GroupsAction::create, "/chat-groups/create"},
        {GroupsAction::invitations, "/chat-group-invitations"},
        {GroupsAction::scan, "/messages/scan"},
    };
    // A new screen per entry makes every action start from "/groups". The router's location is
    // compared because the scan route opens a real page and not a label.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        GroupsScreen screen;
        screen.page()->runAction(c.action);
        ASSERT_TRUE(waitUntil(
            [&] { return (screen.router().location()) == (QString::fromUtf8(c.location)); }));
    }
}

// Goes to the route directly instead of through the menu, and expects the notice with the camera
// neither supported nor running.
TEST(GroupQrScanPage, TheScanRouteOnlySaysScanningIsNotSupported)
{
    GroupsScreen screen;
    screen.router().go(QStringLiteral("/messages/scan"));
    screen.settle();
    auto *page = screen.window().findChild<GroupQrScanPage *>();
    ASSERT_NE(page, nullptr);
    auto *text = page->findChild<QLabel *>(QStringLiteral("group-qr-scan-unsupported"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("当前设备不支持扫一扫"));
    EXPECT_FALSE(page->isCameraSupported());
    EXPECT_FALSE(page->isCameraActive());
    saveSnapshots(*page, QStringLiteral("group-qr-scan"));
}

} // namespace
