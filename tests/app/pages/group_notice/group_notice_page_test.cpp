/*
 * Runs the group notice page inside a real router and provider container, with a fake REST server,
 * a virtual clock and an idle messaging connection underneath. Tests fill the fixture's reply
 * data, call openPage, act by mouse, key or provider, and wait for widgets and request counts. The
 * page draws on two sources: management changes, which are paged by cursor, and three sections
 * served from one address and told apart by a query parameter. The server handlers read the
 * fixture when a request arrives, so data swapped after openPage shows up at the next reload.
 */
#include "app/api/chat_group/group_governance_repository.h"
#include "app/api/client/network_client_provider.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/group_notice/group_management_notices_section.h"
#include "app/components/group_notice/group_notice_cards.h"
#include "app/components/group_notice/group_notice_section_header.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/group_notice/group_notice_page.h"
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

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kNotices = QStringLiteral("/api/v1/me/managed-chat-group-notices");
const QString kManagement = QStringLiteral("/api/v1/me/group-management-notices");
const QString kRead = QStringLiteral("/api/v1/me/group-management-notices/read");
const QString kDecision = QStringLiteral("/api/v1/chat-groups/7/join-applications/5/decisions");

// The defaults describe a final page with no total. Sections pass a total, which feeds the number
// in their header; management pages leave it null.
Json page(Json items, Json total = nullptr, Json cursor = nullptr, bool hasMore = false)
{
    return {{"items", std::move(items)},
            {"next_cursor", std::move(cursor)},
            {"has_more", hasMore},
            {"total_count", std::move(total)}};
}

// Its ids match the decision address above: group 7, application 5. The message is blank but not
// empty, so the card has to trim it before choosing the text for a missing message.
Json pendingApplication()
{
    return {{"id", 5},
            {"chat_group_id", 7},
            {"chat_group_name", "周末徒步小分队"},
            {"user_id", 105},
            {"nickname", "阿青"},
            {"application_message", "   "},
            {"status", "pending"},
            {"request_source", "self"}};
}

// A null readAt means unread; a value there, even "x", makes the change count as read. The
// target's name is a single blank so that the page must fall back to a general word, and the
// operator's id is a string while the target's is a number.
Json change(qint64 id, const char *action, Json readAt = nullptr)
{
    return {{"id", id},
            {"group_name", "周末徒步小分队"},
            {"action", action},
            {"operator_user_id", "42"},
            {"operator_name", "星河旅人"},
            {"target_user_id", 43},
            {"target_name", " "},
            {"occurred_at", "2026-03-01T08:00:00Z"},
            {"read_at", std::move(readAt)}};
}

// Replaces the starting state with a fixed idle one, so the base class's own build does not run in
// these tests.
class IdleImConnection : public ImConnectionController
{
protected:
    ImConnectionState build() override { return ImConnectionState::idle; }
};

// Shows the address it was opened with, so a test can read from the label's text where navigation
// ended up.
QWidget *plainLabelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(QStringLiteral("label-page"));
    return label;
}

// Both arguments are taken by value because a coroutine may outlive its caller's variables. The
// QPointer turns null if the router is deleted, in which case nothing is pushed.
QCoro::Task<> open(QPointer<Router> router, QString location)
{
    if (router)
        co_await router->push(location);
}

// Gives an empty string both for a widget without an accessible interface and for one without a
// name.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The notice page in a window over a loopback service, signed in as user 42.
class GroupNoticePageTest : public ::testing::Test
{
protected:
    GroupNoticePageTest()
    {
        // One handler answers for all three sections. A section the test did not fill gets an
        // empty list with a total of 0, so a test sets up just what it looks at.
        server.on("GET", kNotices, [this](const RecordedRequest &request) {
            const QString section = request.query.queryItemValue(QStringLiteral("section"));
            return FakeReply::envelope(sections.value(section, page(Json::array(), 0)));
        });
        server.on("GET", kManagement, [this](const RecordedRequest &) {
            // Queued pages go out first, one per request, and after that the standing page is
            // repeated. This lets a test script a first and a second page without caring about
            // later reloads.
            if (!managementPages.isEmpty())
                return FakeReply::envelope(managementPages.takeFirst());
            return FakeReply::envelope(managementStanding);
        });
        server.on("POST", kRead, FakeReply::envelope(Json::object()));
    }

    // Call this after filling the replies that the first load should see. The assertions inside
    // leave this method alone, not the test that called it.
    void openPage()
    {
        applyAppTheme();
        const AuthTokenSnapshot initial{QStringLiteral("a1"), QStringLiteral("r1"),
                                        QStringLiteral("entry_home"), QStringLiteral("42")};
        // These overrides tie the container to the test's own engine, clock and server, and start
        // it with a session already in place, so no login is needed.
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
        // The preferences are opened to the end before any page is built on this container.
        runTask(container->read(preferencesProvider).open());
        ProviderContainer &c = *container;
        RouterConfig config;
        config.initialLocation = QStringLiteral("/home");
        config.routes = {
            Route{.path = QStringLiteral("/home"), .builder = plainLabelPage},
            Route{.path = QStringLiteral("/messages"), .builder = plainLabelPage},
            Route{.path = QStringLiteral("/chat-group-invitations"),
                  .builder = [&c](const RouteState &state) -> QWidget * {
                      // The notice page and its tabbed variant share a path. With a tab parameter
                      // the route gives a plain label, so leaving the notice page for a tab can be
                      // told from staying on it.
                      if (state.queryParameter(QStringLiteral("tab")))
                          return plainLabelPage(state);
                      return new GroupNoticePage(c);
                  }},
        };
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Ownership runs down from the window: the layout gives it the scope, and the scope is the
        // router's parent. Deleting the window therefore takes the router along, and the QPointer
        // member turns null by itself.
        auto *scope = new ProviderScope(c);
        layout->addWidget(scope);
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router);
        // Toasts and other overlays are timed by the virtual clock, so they do not vanish in real
        // time while a test waits.
        setOverlayClock(view->overlay(), clock.get());
        scope->setChild(view);
        window->resize(420, 1400);
        window->show();
        drainEvents();
        // Pushed on top of /home, so the page starts with another one below it. The test for going
        // back has to undo this.
        spawn(open(router, QStringLiteral("/chat-group-invitations")), QStringLiteral("test.open"));
        // The first wait makes sure the page exists, because the second one uses it without a null
        // check.
        ASSERT_TRUE(waitUntil([this] { return noticePage() && find("group_notice_content"); }));
        // The page is ready once the management list has finished and the three sections have each
        // had time to ask, hence at least 3 requests. Tests take their baselines from here.
        ASSERT_TRUE(waitUntil([this] {
            return !noticePage()->managementSection()->isLoading() &&
                   server.count("GET", kNotices) >= 3 && find("group_notice_content");
        }));
        drainEvents();
    }

    // The widgets go first, while the container and server they use are still alive; draining then
    // runs deletions that were put off.
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }

    GroupNoticePage *noticePage() const
    {
        return window ? window->findChild<GroupNoticePage *>() : nullptr;
    }
    // Several widgets may carry the same name, for instance on a covered page, so hidden ones are
    // passed over. The result is null if none is visible. Needs the window that openPage creates.
    QWidget *find(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name)) {
            if (widget->isVisibleTo(window.get()))
                return widget;
        }
        return nullptr;
    }
    // Null means no visible push button of that name, which is how tests check that an action is
    // not on offer.
    QPushButton *button(const QString &name) const
    {
        return qobject_cast<QPushButton *>(find(name));
    }
    bool showsText(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisibleTo(window.get()) && label->text() == text)
                return true;
        }
        return false;
    }
    // A click on a disabled button would be swallowed silently and show up later as a puzzling
    // timeout, so that case fails here by name.
    void tap(const QString &name)
    {
        QPushButton *target = button(name);
        ASSERT_TRUE(target) << name.toStdString();
        ASSERT_TRUE(target->isEnabled()) << name.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        drainEvents();
    }
    // Looks up the presenter that belongs to the topmost page. A missing link along the way gives
    // an empty string, so this can be polled before a toast exists.
    QString toast() const
    {
        NavigatorStack *stack = router ? router->rootNavigator() : nullptr;
        QWidget *top = stack ? stack->topPage() : nullptr;
        OrvatToastPresenter *presenter = top ? OrvatToastPresenter::of(top) : nullptr;
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }

    // The order of these members matters. The clock is made before the server, and the engine and
    // server before the persistence built from them; in reverse, the window is destroyed before
    // the container.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence = makeSecureSessionPersistence(
        SecureStore(engine.messenger()), server.baseUrl(), engine.logger());
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    QPointer<Router> router;
    // Replies by the value of the section parameter: pending, processed or removed.
    QHash<QString, Json> sections;
    QList<Json> managementPages;
    Json managementStanding = page(Json::array());
};

TEST_F(GroupNoticePageTest, EverySectionShowsItsCardsInOrderAndSaysWhatTheyAre)
{
    // One item but a total of 100: the header's number comes from the total, and above 99 it reads
    // 99+.
    sections.insert(QStringLiteral("pending"), page(Json::array({pendingApplication()}), 100));
    // There is no group name in this record, so the card says 群聊 in its place, and member_invite
    // is worded as 受邀加入.
    sections.insert(QStringLiteral("processed"),
                    page(Json::array({{{"id", 3},
                                       {"user_id", 103},
                                       {"nickname", "山野来信"},
                                       {"status", "approved"},
                                       {"request_source", "member_invite"}}}),
                         1));
    // Neither a nickname nor a time is given here; the card has to show 时间未知 for the missing time
    // and word the source "management" as 群管理移出.
    sections.insert(
        QStringLiteral("removed"),
        page(Json::array(
                 {{{"id", 8}, {"user_id", 108}, {"nickname", ""}, {"leave_source", "management"}}}),
             1));
    // Change 12 is unread and change 11 read, so a read button is expected for the first and not
    // for the second.
    managementStanding = page(Json::array({change(12, "transfer"), change(11, "member", "x")}));
    openPage();

    auto *header = window->findChild<GroupNoticeSectionHeader *>();
    ASSERT_TRUE(header);
    QList<GroupNoticeSectionHeader *> headers = window->findChildren<GroupNoticeSectionHeader *>();
    QStringList titles;
    for (GroupNoticeSectionHeader *h : headers)
        titles.append(h->title());
    // The titles are compared as a list, so the order counts as well; index 1 is the header of the
    // review section used next.
    EXPECT_EQ(titles, (QStringList{"管理变更", "入群审核", "已处理", "踢出记录"}));
    EXPECT_EQ(headers[1]->pillText(), QStringLiteral("99+"));

    QWidget *card = find(QStringLiteral("group_notice_application_5"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(showsText(QStringLiteral("附言：未填写")));
    EXPECT_TRUE(accessibleName(card).contains(QStringLiteral("申请加入 周末徒步小分队")));
    QPushButton *approve = button(QStringLiteral("group_notice_approve_5"));
    ASSERT_TRUE(approve);
    EXPECT_EQ(accessibleName(approve), QStringLiteral("同意"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(approve)->role(), QAccessible::Button);
    EXPECT_EQ(accessibleName(button(QStringLiteral("group_notice_reject_5"))),
              QStringLiteral("拒绝"));

    QWidget *processed = find(QStringLiteral("group_notice_processed_3"));
    ASSERT_TRUE(processed);
    EXPECT_EQ(accessibleName(processed), QStringLiteral("山野来信 受邀加入 群聊 已同意"));
    QWidget *removed = find(QStringLiteral("group_notice_removed_8"));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(showsText(QStringLiteral("处理时间：时间未知")));
    EXPECT_TRUE(showsText(QStringLiteral("群管理移出")));

    QWidget *transfer = find(QStringLiteral("group_management_notice_12"));
    ASSERT_TRUE(transfer);
    // The blank target name became 群成员 in this sentence.
    EXPECT_TRUE(accessibleName(transfer).startsWith(
        QStringLiteral("周末徒步小分队 星河旅人将群主转让给了群成员")));
    EXPECT_TRUE(button(QStringLiteral("group_management_notice_read_12")));
    EXPECT_FALSE(button(QStringLiteral("group_management_notice_read_11"))) << "already read";
    EXPECT_FALSE(button(QStringLiteral("group_management_notices_more")));
    saveSnapshots(*window, QStringLiteral("group_notice_page"));
}

TEST_F(GroupNoticePageTest, EmptySectionsSayWhatIsMissingAndACountOfZeroShowsNoPill)
{
    openPage();
    QList<GroupNoticeSectionHeader *> headers = window->findChildren<GroupNoticeSectionHeader *>();
    ASSERT_EQ(headers.size(), 4);
    // The total is a known 0, yet the pill stays empty and does not show "0".
    EXPECT_EQ(headers[1]->pillText(), QString());
    for (const char *text :
         {"暂无管理变更通知", "暂无待审核申请", "暂无已处理申请", "暂无踢出记录"})
        EXPECT_TRUE(showsText(QString::fromUtf8(text))) << text;
    saveSnapshots(*window, QStringLiteral("group_notice_page_empty"));
}

TEST_F(GroupNoticePageTest, ManagementChangesStopOfferingMoreOnARepeatedCursor)
{
    // Both pages claim there is more after cursor 12. Asking again with before=12 would bring the
    // same answer for ever, so the repeated cursor has to end the paging despite has_more being
    // true.
    managementPages = {page(Json::array({change(12, "admin")}), nullptr, "12", true),
                       page(Json::array({change(11, "admin")}), nullptr, "12", true)};
    openPage();
    tap(QStringLiteral("group_management_notices_more"));
    ASSERT_TRUE(waitUntil([&] { return noticePage()->managementSection()->items().size() == 2; }));
    drainEvents();
    const QList<RecordedRequest> sent = server.requestsTo("GET", kManagement);
    // Exactly two requests: the opening load and the one tap. The rows of both pages are kept,
    // which makes two items.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].query.queryItemValue(QStringLiteral("before")), QStringLiteral("12"));
    EXPECT_FALSE(noticePage()->managementSection()->hasMore());
    EXPECT_FALSE(button(QStringLiteral("group_management_notices_more")));
}

TEST_F(GroupNoticePageTest, ALocalReadMarkOutlivesAReloadButNotASessionChange)
{
    managementStanding = page(Json::array({change(12, "admin")}));
    openPage();
    tap(QStringLiteral("group_management_notice_read_12"));
    ASSERT_TRUE(waitUntil([&] { return !noticePage()->managementSection()->isReading(); }));
    drainEvents();
    ASSERT_EQ(server.count("POST", kRead), 1);
    // The tap reports just the one change, as a list with a single id.
    EXPECT_EQ(server.requestsTo("POST", kRead).first().jsonBody(), (Json{{"ids", {12}}}));
    EXPECT_FALSE(button(QStringLiteral("group_management_notice_read_12")));

    // The server still says unread; the mark of this session wins.
    container->read(groupManagementNoticeRefreshProvider.notifier()).update([](qint64 n) {
        return n + 1;
    });
    // The request is awaited before the loading state. In the other order isLoading could still be
    // false from the earlier load, and the check below would look at old rows.
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kManagement) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !noticePage()->managementSection()->isLoading(); }));
    drainEvents();
    EXPECT_FALSE(button(QStringLiteral("group_management_notice_read_12")));

    // Signing in as user 43 causes a third load. The server has said unread all along, so the
    // button comes back once the mark kept for the earlier session is dropped.
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kManagement) == 3; }));
    ASSERT_TRUE(
        waitUntil([&] { return button(QStringLiteral("group_management_notice_read_12")); }));
}

TEST_F(GroupNoticePageTest, RefreshingReloadsTheChangesAndAllThreeSectionsTogether)
{
    openPage();
    // Counted from here, F5 must add 4 requests: one for the management changes and one for each
    // of the three sections.
    const int changes = server.count("GET", kManagement);
    const int notices = server.count("GET", kNotices);
    QTest::keyClick(noticePage(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] {
        return server.count("GET", kManagement) == changes + 1 &&
               server.count("GET", kNotices) == notices + 3;
    }));
}

TEST_F(GroupNoticePageTest, ApprovingRemovesTheCardAndSaysSo)
{
    sections.insert(QStringLiteral("pending"), page(Json::array({pendingApplication()}), 1));
    // The decision's reply carries no group name or nickname; the card that appears under the
    // processed section gets those from the list set up below.
    server.on("POST", kDecision,
              FakeReply::envelope({{"id", 5},
                                   {"user_id", 105},
                                   {"status", "approved"},
                                   {"reviewed_at", "2026-03-05T08:00:00Z"}}));
    // The page has to load the pending application before the replies are swapped, or there would
    // be no button to tap.
    openPage();
    // What the reconciliation after the decision reads.
    sections.insert(QStringLiteral("pending"), page(Json::array(), 0));
    Json decided = pendingApplication();
    decided["status"] = "approved";
    sections.insert(QStringLiteral("processed"), page(Json::array({decided}), 1));
    tap(QStringLiteral("group_notice_approve_5"));
    ASSERT_TRUE(waitUntil([&] { return toast() == QStringLiteral("已同意入群申请"); }));
    // The card has to leave one section and turn up in the other; waiting for both covers the
    // moment when just one of the lists has been updated.
    ASSERT_TRUE(waitUntil([&] {
        return !find(QStringLiteral("group_notice_application_5")) &&
               find(QStringLiteral("group_notice_processed_5"));
    }));
    EXPECT_EQ(server.count("POST", kDecision), 1);
}

TEST_F(GroupNoticePageTest, BackWithoutAPageBelowGoesToMessages)
{
    openPage();
    // go replaces the stack where push adds to it, so the /home page below disappears and canPop
    // turns false. With nothing to return to, the back button has to choose a destination itself.
    router->go(QStringLiteral("/chat-group-invitations"));
    ASSERT_TRUE(waitUntil([&] { return noticePage() && !router->canPop(); }));
    auto *back = window->findChild<OrvatSecondaryAppBar *>();
    ASSERT_TRUE(back);
    EXPECT_EQ(accessibleName(back->backButton()), QStringLiteral("返回"));
    QTest::mouseClick(back->backButton(), Qt::LeftButton);
    // The label's text is the address, so this tells /messages from /home, which uses the same
    // kind of page.
    ASSERT_TRUE(waitUntil([&] {
        auto *label = window->findChild<QLabel *>(QStringLiteral("label-page"));
        return label && label->isVisibleTo(window.get()) &&
               label->text() == QStringLiteral("/messages");
    }));
}

} // namespace
