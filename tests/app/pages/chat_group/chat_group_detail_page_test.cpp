/*
 * Drives a real chat group detail page inside a small routed app and checks what a member, an
 * applicant and an owner can see and do there. The fixture signs in a session, points the app's
 * HTTP base URL at a fake REST server and shares one virtual clock between them. Each test scripts
 * the server's replies, opens the page through the router, taps buttons by object name and then
 * reads widgets, toasts, the router location or recorded requests. Replies for a later read have
 * to be scripted before the tap or clock step that triggers it.
 */
#include "app/api/client/network_client_provider.h"
#include "app/components/chat_group/group_management_panel.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/chat_group/chat_group_detail_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/im/im_connection_controller.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kDetail = QStringLiteral("/api/v1/chat-groups/7");
const QString kMembership = QStringLiteral("/api/v1/chat-groups/7/membership");

// Builds the group detail payload from defaults describing an active member of a group whose chat
// cannot be entered yet. The membership overrides are merged first, then the top-level ones. The
// merge is shallow, so a "membership" key inside changes would replace the whole block, which is
// why it has its own argument. A null override stays as an explicit null: {"role", nullptr} sends
// "role": null and does not drop the key.
Json detailJson(Json changes = Json::object(), Json membership = Json::object())
{
    Json m = {{"role", "member"}, {"status", "active"}};
    m.update(membership);
    Json d = {{"id", 7},
              {"name", "周末读书会"},
              {"description", "每周读一本书，周日晚上线上分享。"},
              {"status", "active"},
              {"member_count", 12},
              {"sync_status", "synced"},
              {"can_enter_chat", false},
              {"provider_group_id", nullptr},
              {"join_policy", "open"},
              {"group_code", "group_a1b2c3d4"},
              {"pinned_notice", "本周读《活着》"},
              {"membership", m}};
    d.update(changes);
    return d;
}

// Wraps items as a single, final page: has_more is false and the cursor is null, so nothing
// invites a further read.
Json pageOf(Json items)
{
    return {{"items", std::move(items)}, {"has_more", false}, {"next_cursor", nullptr}};
}

// Answers build() with a fixed idle state, so the base class's own build() does not run during
// these tests.
class IdleImConnection : public ImConnectionController
{
protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

// Fills the routes around the page under test with a label showing the URI that was reached.
QWidget *plainLabelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(QStringLiteral("label-page"));
    return label;
}

// Takes the router and location by value because a coroutine keeps its parameters in its own
// frame; references could dangle once it suspends. The QPointer reads null if the router has been
// deleted before the body runs.
QCoro::Task<> open(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}

// The detail page in a window over a loopback service, signed in as user 42.
class ChatGroupDetailPageTest : public ::testing::Test
{
protected:
    // Brings up the whole app and returns once the group's name is on screen, so the first detail
    // reply has been applied by then. It returns void because gtest's fatal assertions demand
    // that.
    void openPage(FakeReply first)
    {
        applyAppTheme();
        // Queued ahead of any navigation, since the page reads its detail as it opens. A test
        // whose page reads again also needs a standing reply from server.on().
        server.enqueue("GET", kDetail, std::move(first));
        const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                        QStringLiteral("entry_home"), QStringLiteral("42")};
        // The overrides go in at construction, before any provider is read, so everything built
        // later sees the fake server, the virtual clock and the signed-in session.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            sessionPersistenceProvider.overrideWithValue(persistence),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(initial)),
            imConnectionStateProvider.overrideWith(
                [] { return std::make_shared<IdleImConnection>(); }),
        });
        // Preferences are opened to completion before any widget that may depend on them exists.
        runTask(container->read(preferencesProvider).open());
        // The route builder below captures this reference, so the container has to outlive the
        // window and its router.
        ProviderContainer &c = *container;
        RouterConfig config;
        config.initialLocation = QStringLiteral("/home");
        config.routes = {
            Route{.path = QStringLiteral("/home"), .builder = plainLabelPage},
            Route{.path = QStringLiteral("/groups"), .builder = plainLabelPage},
            Route{.path = QStringLiteral("/group-chat/feedback"), .builder = plainLabelPage},
            Route{.path = QStringLiteral("/conversations/:kind/:id"), .builder = plainLabelPage},
            Route{.path = QStringLiteral("/chat-groups/:chat_group_id"),
                  .builder = [&c](const RouteState &) { return new ChatGroupDetailPage(c, 7); }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(c);
        layout->addWidget(scope);
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router);
        // Puts the overlay on the virtual clock too, so its timing moves with advance() and not
        // with real time.
        setOverlayClock(view->overlay(), clock.get());
        scope->setChild(view);
        window->resize(420, 860);
        window->show();
        drainEvents();
        // The push is spawned and not awaited; the wait on the next line is what tells the test
        // the page has arrived.
        spawn(open(router, QStringLiteral("/chat-groups/7")), QStringLiteral("test.open"));
        ASSERT_TRUE(waitUntil([this] { return find("chat_group_detail_name") != nullptr; }));
    }

    // Destroys the widgets while the container and server are still alive, then drains events so
    // that deferred work left by the widgets runs before the other members go.
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }

    // Returns the first widget of that name not hidden within the window, or null. Hidden matches
    // are skipped, so a null result means "not shown" and not necessarily "not created".
    QWidget *find(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name)) {
            if (widget->isVisibleTo(window.get()))
                return widget;
        }
        return nullptr;
    }
    QPushButton *buttonNamed(const QString &name) const
    {
        return qobject_cast<QPushButton *>(find(name));
    }
    // Clicks a button that must be both shown and enabled, then drains events so direct effects
    // are visible. Replies from the server may still be on their way, so callers follow up with
    // waitUntil.
    void tap(const QString &name)
    {
        QPushButton *button = buttonNamed(name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }
    // Walks from the router to the top page, its toast presenter and the current toast. A missing
    // link anywhere gives an empty string, so a comparison with expected text fails cleanly
    // without a crash.
    QString toast() const
    {
        NavigatorStack *stack = router ? router->rootNavigator() : nullptr;
        QWidget *top = stack ? stack->topPage() : nullptr;
        OrvatToastPresenter *presenter = top ? OrvatToastPresenter::of(top) : nullptr;
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }
    // Moves virtual time forward and then lets the timers and slots it released run.
    void advance(std::chrono::milliseconds by)
    {
        clock->advance(by);
        drainEvents();
    }

    // Declaration order matters from here on: the server is built from the clock, and the
    // persistence from the engine and the server. Destruction runs in reverse, so the window goes
    // before the container its pages refer to.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence = makeSecureSessionPersistence(
        SecureStore(engine.messenger()), server.baseUrl(), engine.logger());
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    QPointer<Router> router;
};

TEST_F(ChatGroupDetailPageTest, AMemberWhoseChatIsNotReadyIsCheckedThenOffersFeedback)
{
    // Standing reply for the automatic recheck: the chat is still not ready, so the check has to
    // end in the retry state.
    server.on("GET", kDetail, FakeReply::envelope(detailJson()));
    openPage(FakeReply::envelope(detailJson()));
    ASSERT_TRUE(buttonNamed("chat_group_check_chat"));
    EXPECT_EQ(buttonNamed("chat_group_check_chat")->text(), QStringLiteral("正在检查…"));
    EXPECT_FALSE(buttonNamed("chat_group_check_chat")->isEnabled());

    // Time moves in two steps, 1200 ms and then 1300 ms, with a wait for the second detail read
    // between them. Jumping the full 2500 ms at once could pass the later deadline before that
    // reply had been handled.
    advance(std::chrono::milliseconds(1200));
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kDetail) >= 2; }));
    advance(std::chrono::milliseconds(1300));
    ASSERT_TRUE(waitUntil([&] {
        QPushButton *check = buttonNamed("chat_group_check_chat");
        return check && check->text() == QStringLiteral("重试进入聊天");
    }));
    auto *problem = qobject_cast<QLabel *>(find("chat_group_check_problem"));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(), QStringLiteral("聊天绑定未就绪，请重新检查或反馈"));
    bool idLine = false;
    for (QLabel *line : window->findChildren<QLabel *>()) {
        idLine = idLine || line->text() == QStringLiteral("反馈时请提供社群 ID：7");
    }
    EXPECT_TRUE(idLine);
    window->resize(420, 1300);
    drainEvents();
    saveSnapshots(*window, QStringLiteral("chat_group_detail_checked"));

    tap("chat_group_feedback");
    ASSERT_TRUE(waitUntil([&] { return router->location() == AppRoutes::groupChatFeedback; }));
}

// Covers both ways out of the application sheet: cancelling sends no PUT, while submitting it
// untouched sends exactly one.
TEST_F(ChatGroupDetailPageTest, AnApplicationSheetCancelledSendsNothingAndAnEmptyOneApplies)
{
    openPage(FakeReply::envelope(
        detailJson({{"join_policy", "approval"}}, {{"status", "none"}, {"role", nullptr}})));
    ASSERT_EQ(buttonNamed("chat_group_join")->text(), QStringLiteral("申请加入"));

    tap("chat_group_join");
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_application_cancel") != nullptr; }));
    tap("chat_group_application_cancel");
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_application_cancel") == nullptr; }));
    EXPECT_EQ(server.count("PUT", kMembership), 0);

    server.on("PUT", kMembership, FakeReply::envelope({{"membership_status", "pending"}}));
    // Read after the submit; the pending status in it is what makes the withdraw button appear.
    server.on("GET", kDetail,
              FakeReply::envelope(detailJson({{"join_policy", "approval"}},
                                             {{"status", "pending"}, {"role", nullptr}})));
    tap("chat_group_join");
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_application_submit") != nullptr; }));
    tap("chat_group_application_submit");
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_withdraw") != nullptr; }));
    EXPECT_EQ(toast(), QStringLiteral("入群申请已提交"));
    const QList<RecordedRequest> puts = server.requestsTo("PUT", kMembership);
    // Fatal, because the next line indexes the first request.
    ASSERT_EQ(puts.size(), 1);
    // An empty reason is left out of the body altogether, not sent as an empty string.
    EXPECT_FALSE(puts[0].jsonBody().contains("application_message"));
}

TEST_F(ChatGroupDetailPageTest, WithdrawingAsksFirstAndSaysItWasWithdrawn)
{
    openPage(FakeReply::envelope(
        detailJson({{"join_policy", "approval"}}, {{"status", "pending"}, {"role", nullptr}})));
    server.on("DELETE", kMembership, FakeReply::envelope({{"membership_status", "canceled"}}));
    server.on("GET", kDetail,
              FakeReply::envelope(detailJson({{"join_policy", "approval"}},
                                             {{"status", "none"}, {"role", nullptr}})));
    tap("chat_group_withdraw");
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_leave_dialog") != nullptr; }));
    // The click is delivered straight to the page's button, even with the dialog open over it, so
    // this exercises the page's own guard against asking twice.
    tap("chat_group_withdraw");
    drainEvents();
    // Counts hidden dialogs as well, which find() would pass over.
    EXPECT_EQ(window->findChildren<QWidget *>(QStringLiteral("chat_group_leave_dialog")).size(), 1)
        << "a second tap while the question is open asks nothing";
    bool asked = false;
    for (QLabel *line : find("chat_group_leave_dialog")->findChildren<QLabel *>())
        asked = asked || line->accessibleName() == QStringLiteral("确定撤回这次入群申请吗？");
    EXPECT_TRUE(asked);
    QPushButton *confirm = nullptr;
    for (QPushButton *b : find("chat_group_leave_dialog")->findChildren<QPushButton *>()) {
        if (b->text() == QStringLiteral("确定"))
            confirm = b;
    }
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_join") != nullptr; }));
    EXPECT_EQ(toast(), QStringLiteral("已撤回申请"));
    EXPECT_EQ(server.count("DELETE", kMembership), 1);
}

TEST_F(ChatGroupDetailPageTest, AnOwnerSeesTheManagementPanelAndEntersAfterAFreshRead)
{
    server.on("GET", QStringLiteral("/api/v1/chat-groups/7/join-applications"),
              FakeReply::envelope(pageOf(Json::array())));
    // Answers by the role in the query: the owner list holds user 42, the signed-in user, the
    // member list holds user 9, and any other role gets an empty page.
    server.on("GET", QStringLiteral("/api/v1/chat-groups/7/members"),
              [](const RecordedRequest &request) {
                  const QString role = request.query.queryItemValue(QStringLiteral("role"));
                  const Json owner = {{"user_id", 42}, {"nickname", "群主本人"}, {"role", "owner"}};
                  const Json plain = {{"user_id", 9}, {"nickname", "小林"}, {"role", "member"}};
                  if (role == QStringLiteral("owner"))
                      return FakeReply::envelope(pageOf(Json::array({owner})));
                  if (role == QStringLiteral("member"))
                      return FakeReply::envelope(pageOf(Json::array({plain})));
                  return FakeReply::envelope(pageOf(Json::array()));
              });
    const Json access = {{"can_enter_chat", true}, {"provider_group_id", "@tg7"}};
    server.on("GET", kDetail, FakeReply::envelope(detailJson(access, {{"role", "owner"}})));
    openPage(FakeReply::envelope(detailJson(access, {{"role", "owner"}})));
    // Waiting for user 9's menu proves the member rows have loaded; without it, the absence checks
    // below could pass on a panel that is still empty.
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_member_actions_9") != nullptr; }));
    EXPECT_FALSE(find("chat_group_member_actions_42")) << "the owner's row has no menu";
    EXPECT_FALSE(find("chat_group_leave")) << "an owner cannot leave";
    bool empty = false;
    for (QLabel *line : window->findChildren<QLabel *>())
        empty = empty || line->text() == QStringLiteral("暂无待审核申请");
    EXPECT_TRUE(empty);
    EXPECT_TRUE(find("chat_group_invitation_history"));
    window->resize(420, 1500); // the whole page, panel included
    drainEvents();
    saveSnapshots(*window, QStringLiteral("chat_group_detail_owner"));

    // Taken after the page has settled, so the difference counts just the read made on entering
    // the chat.
    const int readsBefore = server.count("GET", kDetail);
    tap("chat_group_enter_chat");
    ASSERT_TRUE(waitUntil([&] { return router->location().startsWith("/conversations/group/"); }));
    EXPECT_EQ(server.count("GET", kDetail), readsBefore + 1);
}

} // namespace

TEST_F(ChatGroupDetailPageTest, AnApplicationKeepsItsLinesUpToAHundredCharacters)
{
    openPage(FakeReply::envelope(
        detailJson({{"join_policy", "approval"}}, {{"status", "none"}, {"role", nullptr}})));
    server.on("PUT", kMembership, FakeReply::envelope({{"membership_status", "pending"}}));
    tap("chat_group_join");
    ASSERT_TRUE(waitUntil([&] { return find("chat_group_application_message") != nullptr; }));
    auto *edit = qobject_cast<QPlainTextEdit *>(find("chat_group_application_message"));
    ASSERT_NE(edit, nullptr) << "the reason takes several lines";
    // The input is 2 spaces, 4 characters, a line break and 120 more, 127 in all. The cut at 100
    // keeps 93 of the 120, and trimming the two leading spaces then leaves 4 + 1 + 93 = 98 to
    // send. Trimming first would have left room for 100.
    edit->setPlainText(QStringLiteral("  周末有空\n") + QString(120, QChar(u'读')));
    drainEvents();
    EXPECT_EQ(edit->toPlainText().size(), 100);
    tap("chat_group_application_submit");
    ASSERT_TRUE(waitUntil([&] { return server.count("PUT", kMembership) == 1; }));
    const QString sent = QString::fromStdString(server.requestsTo("PUT", kMembership)[0]
                                                    .jsonBody()["application_message"]
                                                    .get<std::string>());
    EXPECT_TRUE(sent.startsWith(QStringLiteral("周末有空\n读"))) << sent.toStdString();
    EXPECT_EQ(sent.size(), 98) << "trimmed, after the cut at 100";
}
