/*
 * Drives the notification center state through a real network repository against a scripted HTTP
 * server, with a fake page that writes down what it is told to do. A test queues the server's
 * replies, starts the state, calls one of its actions, and then compares the requests sent, the
 * page's journal, the shown notices and the unread badge. Replies have to be queued before the
 * action that uses them. Where the moment between request and answer matters, a held reply keeps
 * the request open until the test releases it.
 */
#include "app/api/companion/companion_providers.h"
#include "app/api/notification/network_notification_repository.h"
#include "app/session/session_store.h"
#include "app/viewmodels/notification/notification_center_state.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"

#include <QQueue>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kList = QStringLiteral("/api/v1/me/notifications");
const QString kReadState = QStringLiteral("/api/v1/me/notifications/read-state");
const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

// An unread system notice by default. The fields in extra are merged last and win, so {"type":
// "companion_order"} replaces "system".
json notice(qint64 id, bool read = false, json extra = json::object())
{
    json item{{"id", id},          {"type", "system"}, {"title", "通知 " + std::to_string(id)},
              {"summary", "正文"}, {"is_read", read},  {"created_at", "2026-06-01T08:00:00Z"}};
    item.update(extra);
    return item;
}

// Builds a list reply. An absent cursor is sent as JSON null, and has_more follows from next, so
// the two cannot disagree.
json page(json items, qint64 unread, std::optional<std::string> readThrough = "9",
          std::optional<std::string> next = std::nullopt)
{
    return {{"items", items},
            {"unread_count", unread},
            {"read_through_cursor", readThrough ? json(*readThrough) : json()},
            {"next_cursor", next ? json(*next) : json()},
            {"has_more", next.has_value()}};
}

QCoro::Task<CompanionStatus> companionOff()
{
    // A default-constructed status stands for the companion service being off, which the
    // hidden-notice cases rely on.
    co_return CompanionStatus{};
}

// The page as the state sees it: every call in a journal, scripted answers.
class ScriptedUi : public NotificationCenterUi
{
public:
    // Prompts, toasts, navigation and details share one list, so comparing it also checks the
    // order in which they happened.
    QStringList journal;
    bool confirm = true;
    QQueue<bool> retries;

    QCoro::Task<bool> confirmMarkAll() override
    {
        journal << QStringLiteral("confirm");
        co_return confirm;
    }
    QCoro::Task<> showInitialUnavailable() override
    {
        journal << QStringLiteral("通知暂不可查看");
        co_return;
    }
    QCoro::Task<bool> askInitialRetry() override
    {
        journal << QStringLiteral("通知加载失败");
        // Each prompt uses up one scripted choice. An empty queue means cancel, so a test that
        // scripts nothing cannot retry without end.
        co_return retries.isEmpty() ? false : retries.dequeue();
    }
    void toast(const QString &text, bool error) override
    {
        // The prefix tells a failure toast from an ordinary one in the journal.
        journal << (error ? QStringLiteral("error: ") : QStringLiteral("toast: ")) + text;
    }
    void navigate(const QString &location) override
    {
        journal << QStringLiteral("push ") + location;
    }
    void showDetails(const NotificationItem &item) override
    {
        journal << QStringLiteral("details %1").arg(item.id);
    }
};

// The container and the page are declared before the state, which is built from both, so they
// outlive it at teardown.
class NotificationCenterStateTest : public ImRestTest
{
protected:
    std::unique_ptr<ProviderContainer> container;
    ScriptedUi ui;
    std::unique_ptr<NotificationCenterState> state;
    qint64 summaryUnread = 0;

    void SetUp() override
    {
        // A standing handler, not a queued reply: it reads summaryUnread at the time of each
        // request, so a test sets the value before start() to choose the opening badge.
        server.on("GET", kSummary, [this](const RecordedRequest &) {
            return FakeReply::envelope({{"system_message_unread_count", summaryUnread}});
        });
    }

    // Queues the first page, then builds the container and the state, and returns once the state
    // has left its loading screen. A test that starts again must reset the state first, because
    // the assignment to container destroys the one the old state was built from.
    void start(const json &first)
    {
        server.enqueue("GET", kList, FakeReply::envelope(first));
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            notificationRepositoryProvider.overrideWith([this](Ref &) {
                // The real repository over the fixture's client, so the tests check actual paths,
                // queries and bodies.
                return std::static_pointer_cast<NotificationRepository>(
                    std::make_shared<NetworkNotificationRepository>(client));
            }),
            companionStatusProvider.overrideWith([](Ref) { return companionOff(); }),
        });
        // The badge the page keeps in step.
        runTask(container->read(messageCenterSummaryProvider.notifier()).refresh());
        // The list reply is already queued and the summary already refreshed, so the state opens
        // with both at hand.
        state = std::make_unique<NotificationCenterState>(*container, ui);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(
            waitUntil([this] { return screen() != NotificationCenterState::Screen::loading; }));
    }
    NotificationCenterState::Screen screen() const { return state->screen(); }
    qint64 badge()
    {
        // Needs start() to have run, since that is where the summary is first loaded.
        return container->read(messageCenterSummaryProvider).value().systemMessageUnreadCount;
    }
    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (const NotificationItem &item : state->visibleItems())
            ids << item.id;
        return ids;
    }
    // Queues the reply to one read-state request: how many notices it marked and how many remain
    // unread.
    void markedAnswer(qint64 marked, qint64 unread)
    {
        server.enqueue("PATCH", kReadState,
                       FakeReply::envelope({{"marked_count", marked}, {"unread_count", unread}}));
    }
    // The index counts from 0 over all read-state requests the fixture's server has seen, so tests
    // that start several times add an offset.
    json bodyOf(int patch) const
    {
        return server.requestsTo("PATCH", kReadState).at(patch).jsonBody();
    }
};

TEST_F(NotificationCenterStateTest, OpeningUnreadNoticesCountsDownUntilMarkAllHasNothingLeft)
{
    start(page({notice(1), notice(2), notice(3), notice(4, true)}, 3));
    EXPECT_EQ(screen(), NotificationCenterState::Screen::list);
    EXPECT_EQ(state->effectiveUnreadCount(), 3);
    EXPECT_TRUE(state->canMarkAll());

    // The reply's unread count is 3 - id: 2 after opening notice 1, and 1 after opening notice 2,
    // in step with the local count.
    for (const qint64 id : {1, 2}) {
        markedAnswer(1, 3 - id);
        runTask(state->open(id));
    }
    EXPECT_EQ(state->effectiveUnreadCount(), 1);
    EXPECT_TRUE(state->canMarkAll()) << "one unread left";
    // The summary handler reports 0 in this test, so a badge of 1 can only come from the
    // read-state reply.
    EXPECT_EQ(badge(), 1) << "the badge takes the service's count";
    EXPECT_EQ(bodyOf(0), (json{{"notification_ids", {1}}}));

    markedAnswer(1, 0);
    runTask(state->open(3));
    EXPECT_EQ(state->effectiveUnreadCount(), 0);
    EXPECT_FALSE(state->canMarkAll());
    for (const NotificationItem &item : state->visibleItems()) {
        EXPECT_TRUE(state->isShownRead(item)) << item.id;
    }

    // Notice 4 came from the server as read. It opens its details like the others, but the request
    // count stays at 3.
    runTask(state->open(4));
    EXPECT_EQ(server.count("PATCH", kReadState), 3) << "a read notice is not marked again";
    EXPECT_EQ(ui.journal, (QStringList{"details 1", "details 2", "details 3", "details 4"}));
}

TEST_F(NotificationCenterStateTest, MarkAllIsOffWithoutACursorOrAFirstPage)
{
    // One notice is unread, so the missing cursor alone turns mark-all off.
    start(page({notice(1)}, 1, std::nullopt));
    EXPECT_FALSE(state->canMarkAll()) << "no read-through cursor";
    // Called although the button would be off: the confirmation still comes first, then the lack
    // of a cursor ends it with a toast and no request.
    runTask(state->markAllRead());
    EXPECT_EQ(ui.journal, (QStringList{"confirm", "toast: 暂无可标记的系统消息"}));
    EXPECT_EQ(server.count("PATCH", kReadState), 0);

    ui.journal.clear();
    // The HTTP exchange works, but the envelope carries an error code, which is enough to put the
    // state on its failed screen.
    server.enqueue("GET", kList, FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙")));
    state->reload();
    ASSERT_TRUE(waitUntil([this] { return screen() == NotificationCenterState::Screen::failed; }));
    EXPECT_FALSE(state->canMarkAll());
}

// A refused cursor leads to one reload and, if the new page has a cursor, one more attempt with
// it. A second refusal is reported and not tried again.
TEST_F(NotificationCenterStateTest, MarkAllRetriesOnceThroughTheReloadedCursorAfterAStaleOne)
{
    const struct
    {
        const char *what;
        json reloaded;     // the first page after the refusal
        bool retryAnswers; // the second request succeeds
        // Read-state requests expected in the case: 2 when the reloaded page brings a cursor, 1
        // when it brings none.
        int patches;
        QString toast;
        qint64 badge;
    } cases[] = {
        {"the retry marks", page({notice(12), notice(1)}, 2, "12"), true, 2,
         QStringLiteral("toast: 已标记 2 条通知"), 0},
        {"a new page without cursor marks nothing", page({}, 0, std::nullopt), true, 1,
         QStringLiteral("toast: 已标记 0 条通知"), 0},
        {"the retry is refused too", page({notice(13)}, 1, "13"), false, 2,
         QStringLiteral("error: 标记失败，请稍后重试"), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Differs from the page's unread count of 1, so a badge left alone (5) can be told from
        // one that was set to 0.
        summaryUnread = 5;
        ui.journal.clear();
        start(page({notice(1)}, 1, "9"));
        // The server and its counters live through all cases, so each case measures from the
        // totals at its start.
        const int before = server.count("PATCH", kReadState);
        const int pages = server.count("GET", kList);
        const bool succeeds = c.toast.startsWith(QStringLiteral("toast"));
        // The refusal of cursor "9", followed by the page that the state reloads because of it.
        server.enqueue("PATCH", kReadState,
                       FakeReply::envelope(nullptr, 40001, QStringLiteral("已读位置已过期"), 400));
        server.enqueue("GET", kList, FakeReply::envelope(c.reloaded));
        if (c.patches == 2 && c.retryAnswers) {
            markedAnswer(2, 0);
        } else if (c.patches == 2) {
            server.enqueue("PATCH", kReadState,
                           FakeReply::envelope(nullptr, 40001, QStringLiteral("已过期"), 400));
        }
        // A successful marking reloads the list once more, so it needs a second page; the refused
        // retry does not.
        if (succeeds) {
            server.enqueue("GET", kList, FakeReply::envelope(page({}, 0, std::nullopt)));
        }
        runTask(state->markAllRead());
        // The stale refusal reloads once; a success reloads again.
        ASSERT_TRUE(
            waitUntil([&] { return server.count("GET", kList) - pages == (succeeds ? 2 : 1); }));

        EXPECT_EQ(server.count("PATCH", kReadState) - before, c.patches);
        // The first request carries the cursor of the opening page. The retry must carry that of
        // the reloaded page, "12" or "13".
        EXPECT_EQ(bodyOf(before), (json{{"all", true}, {"read_through_cursor", "9"}}));
        if (c.patches == 2) {
            EXPECT_EQ(
                bodyOf(before + 1),
                (json{{"all", true}, {"read_through_cursor", c.reloaded["read_through_cursor"]}}));
        }
        // Only the last entry is compared, since the confirmation is in the journal before it.
        EXPECT_EQ(ui.journal.last(), c.toast);
        EXPECT_FALSE(state->markingAll());
        EXPECT_EQ(badge(), c.badge);
        // The next round's start() replaces the container, so the state has to go first.
        state.reset();
    }
}

TEST_F(NotificationCenterStateTest, MarkAllAsksFirstAndReloadsAfterwards)
{
    summaryUnread = 2;
    start(page({notice(1), notice(2)}, 2, "2"));
    // A refused confirmation must end the action before any request is sent.
    ui.confirm = false;
    runTask(state->markAllRead());
    EXPECT_EQ(server.count("PATCH", kReadState), 0) << "cancelled";

    ui.confirm = true;
    // Holding the reply keeps the marking in progress, so the flags can be checked in between.
    server.enqueue("PATCH", kReadState, FakeReply::held());
    TaskProbe<void> marking(state->markAllRead());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state->markingAll());
    EXPECT_FALSE(state->canMarkAll());
    // Queued before the release, because the success that follows reloads the list.
    server.enqueue("GET", kList,
                   FakeReply::envelope(page({notice(1, true), notice(2, true)}, 0, "2")));
    server.release(FakeReply::envelope({{"marked_count", 2}, {"unread_count", 0}}));
    ASSERT_TRUE(waitUntil([&] { return marking.done(); }));
    EXPECT_EQ(ui.journal.last(), QStringLiteral("toast: 已标记 2 条通知"));
    // The summary handler would still answer 2, so the 0 comes from the read-state reply.
    EXPECT_EQ(badge(), 0);
    // The request count shows only that the server was asked again; the unread count of 0 shows
    // that the new page has been taken over.
    ASSERT_TRUE(waitUntil([this] {
        return server.count("GET", kList) == 2 && state->firstPage()->unreadCount == 0;
    }));
    // The new page does have a cursor, so here mark-all is off because nothing is unread.
    EXPECT_FALSE(state->canMarkAll());
}

TEST_F(NotificationCenterStateTest, TwoQuickTapsMarkOnceAndNavigateOnce)
{
    // A notice with a target leads to navigation: post 77 becomes /posts/77, and no details are
    // shown.
    start(page({notice(5, false, {{"target_type", "post"}, {"target_id", 77}})}, 1));
    server.enqueue("PATCH", kReadState, FakeReply::held());
    TaskProbe<void> first(state->open(5));
    // Waits until the first tap's request has reached the server, so the second tap surely falls
    // inside the opening.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state->isOpening(5));
    TaskProbe<void> second(state->open(5));
    EXPECT_TRUE(second.done()) << "the second tap is ignored at once";
    server.release(FakeReply::envelope({{"marked_count", 1}, {"unread_count", 0}}));
    ASSERT_TRUE(waitUntil([&] { return first.done(); }));
    EXPECT_EQ(server.count("PATCH", kReadState), 1);
    EXPECT_EQ(ui.journal, (QStringList{"push /posts/77"}));
    EXPECT_FALSE(state->isOpening(5));
}

// The error toast comes first and the details still follow. The notice stays unread, since the
// server did not confirm the mark.
TEST_F(NotificationCenterStateTest, AFailedReadMarkStillOpensTheNotice)
{
    start(page({notice(6)}, 1));
    server.enqueue("PATCH", kReadState,
                   FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙")));
    runTask(state->open(6));
    EXPECT_EQ(ui.journal, (QStringList{"error: 通知已读状态同步失败，请稍后重试", "details 6"}));
    EXPECT_EQ(state->effectiveUnreadCount(), 1);
    EXPECT_FALSE(state->isOpening(6));
}

TEST_F(NotificationCenterStateTest, ASessionChangeWhileMarkingStopsTheOpeningAndForgetsReadMarks)
{
    start(page({notice(7), notice(8)}, 2));
    // Leaves one local read mark behind, so that there is something for the session change to
    // forget.
    markedAnswer(1, 1);
    runTask(state->open(7));
    EXPECT_EQ(state->locallyReadIds(), QSet<qint64>{7});

    server.enqueue("PATCH", kReadState, FakeReply::held());
    TaskProbe<void> opening(state->open(8));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // The session change loads the list anew, so the new account's page has to be waiting before
    // setSession() is called.
    server.enqueue("GET", kList, FakeReply::envelope(page({notice(30)}, 1)));
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    // Checked without waiting: the marks are gone by the time setSession() returns.
    EXPECT_TRUE(state->locallyReadIds().isEmpty());
    // The old session's answer arrives late. It must neither open notice 8 nor record it as read,
    // which is why the marks are checked again at the end.
    server.release(FakeReply::envelope({{"marked_count", 1}, {"unread_count", 0}}));
    ASSERT_TRUE(waitUntil([&] { return opening.done(); }));
    EXPECT_EQ(ui.journal, (QStringList{"details 7"})) << "nothing opens for the old session";
    ASSERT_TRUE(waitUntil([this] { return shownIds() == QList<qint64>{30}; }));
    EXPECT_TRUE(state->locallyReadIds().isEmpty());
}

TEST_F(NotificationCenterStateTest, LoadMoreAppendsOnlyNoticesNotShownYet)
{
    // The fourth argument is the next cursor, so the list starts with more to load.
    start(page({notice(9), notice(8)}, 0, "9", "8"));
    EXPECT_TRUE(state->hasMore());
    server.enqueue("GET", kList, FakeReply::held());
    TaskProbe<void> more(state->loadMore());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state->loadingMore());
    TaskProbe<void> again(state->loadMore());
    EXPECT_TRUE(again.done()) << "one load at a time";
    // Notice 8 is already shown and 7 comes twice within the page, so three items add just one: 9,
    // 8, 7.
    server.release(FakeReply::envelope(page({notice(8), notice(7), notice(7)}, 0, "9", "7")));
    ASSERT_TRUE(waitUntil([&] { return more.done(); }));
    EXPECT_EQ(shownIds(), (QList<qint64>{9, 8, 7}));
    EXPECT_EQ(server.requestsTo("GET", kList).last().query.queryItemValue("cursor"),
              QStringLiteral("8"));

    // The failed load must leave both the list and the cursor usable; the next call continues from
    // there and adds 6.
    server.enqueue("GET", kList, FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙")));
    runTask(state->loadMore());
    EXPECT_EQ(ui.journal.last(), QStringLiteral("error: 加载失败，请稍后重试"));
    EXPECT_FALSE(state->loadingMore());
    EXPECT_TRUE(state->hasMore()) << "a failure keeps the cursor for another try";

    // This page has no next cursor, which ends the list and makes the last call below send
    // nothing.
    server.enqueue("GET", kList, FakeReply::envelope(page({notice(6)}, 0, "9")));
    runTask(state->loadMore());
    EXPECT_EQ(shownIds(), (QList<qint64>{9, 8, 7, 6}));
    EXPECT_FALSE(state->hasMore());
    const int requests = server.count("GET", kList);
    runTask(state->loadMore());
    EXPECT_EQ(server.count("GET", kList), requests) << "nothing more to load";
}

TEST_F(NotificationCenterStateTest, ALoadMoreAnsweredAfterAReloadIsDropped)
{
    start(page({notice(9)}, 0, "9", "9"));
    server.enqueue("GET", kList, FakeReply::held());
    TaskProbe<void> more(state->loadMore());
    // The load-more has to take the held reply before the next one is queued, or the refresh could
    // be the request that is held.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    server.enqueue("GET", kList, FakeReply::envelope(page({notice(10), notice(9)}, 0, "10")));
    runTask(state->refresh());
    EXPECT_EQ(shownIds(), (QList<qint64>{10, 9}));
    // Answers the load that began before the refresh. Merged, it would give 10, 9, 3.
    server.release(FakeReply::envelope(page({notice(3)}, 0, "9")));
    ASSERT_TRUE(waitUntil([&] { return more.done(); }));
    EXPECT_EQ(shownIds(), (QList<qint64>{10, 9}));
}

TEST_F(NotificationCenterStateTest, HiddenCompanionNoticesStayHidden)
{
    // Notice 1 is recognised by its type. Notice 2 still has the type "system" and is recognised
    // by its event_type alone.
    start(page({notice(1, false, {{"type", "companion_booking"}}),
                notice(2, false, {{"event_type", "companion.order.paid"}}), notice(3)},
               3));
    EXPECT_EQ(shownIds(), (QList<qint64>{3})) << "the companion service is off";
}

// A refusal with 403 or 404, an answer for a different id and a hidden companion notice all end in
// the same message. Only the other failure offers a retry.
TEST_F(NotificationCenterStateTest, TheInitialNoticeOpensReadOrExplainsWhyItCannot)
{
    const struct
    {
        const char *what;
        // The reply to the first request for notice 21 itself, as opposed to the list.
        FakeReply reply;
        // The page's choices when asked to retry, in order; empty where no prompt is expected.
        QList<bool> retries;
        bool marks; // marked read, then the list reloaded
        QStringList journal;
    } cases[] = {
        {"an unread notice", FakeReply::envelope(notice(21)), {}, true, {"details 21"}},
        {"a read notice", FakeReply::envelope(notice(21, true)), {}, false, {"details 21"}},
        {"404",
         FakeReply::envelope(nullptr, 40401, QStringLiteral("不存在"), 404),
         {},
         false,
         {"通知暂不可查看"}},
        {"403",
         FakeReply::envelope(nullptr, 40301, QStringLiteral("无权查看"), 403),
         {},
         false,
         {"通知暂不可查看"}},
        {"another notice answered", FakeReply::envelope(notice(22)), {}, false, {"通知暂不可查看"}},
        {"a hidden companion notice",
         FakeReply::envelope(notice(21, false, {{"type", "companion_order"}})),
         {},
         false,
         {"通知暂不可查看"}},
        {"a failure, cancelled",
         FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙")),
         {false},
         false,
         {"通知加载失败"}},
        {"a failure, retried",
         FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙")),
         {true},
         true,
         {"通知加载失败", "details 21"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ui.journal.clear();
        start(page({notice(21)}, 1));
        const int patches = server.count("PATCH", kReadState);
        const int pages = server.count("GET", kList);
        server.enqueue("GET", kList + QStringLiteral("/21"), c.reply);
        // A granted retry asks for the notice a second time, and this reply lets it succeed.
        if (c.retries.contains(true)) {
            server.enqueue("GET", kList + QStringLiteral("/21"), FakeReply::envelope(notice(21)));
        }
        // Starts from an empty queue, so a choice left unused by one case cannot answer a prompt
        // in the next.
        ui.retries = QQueue<bool>();
        for (const bool retry : c.retries)
            ui.retries.enqueue(retry);
        // Opening an unread notice sends one read mark and then reloads the list, so both replies
        // are needed; the other cases send neither request.
        if (c.marks) {
            markedAnswer(1, 0);
            server.enqueue("GET", kList, FakeReply::envelope(page({notice(21, true)}, 0)));
        }
        runTask(state->openInitial(21));
        EXPECT_EQ(ui.journal, c.journal);
        EXPECT_EQ(server.count("PATCH", kReadState) - patches, c.marks ? 1 : 0);
        if (c.marks) {
            EXPECT_EQ(state->locallyReadIds(), QSet<qint64>{21});
            EXPECT_EQ(badge(), 0);
            // The reload may still be on its way when openInitial() has finished, hence the wait.
            // It also lets the queued page be used before the next case.
            ASSERT_TRUE(waitUntil([&] { return server.count("GET", kList) == pages + 1; }));
        }
        state.reset();
    }
    // An id of 0 names no notice, so not even a request for it may be sent.
    start(page({}, 0));
    runTask(state->openInitial(0));
    EXPECT_EQ(server.count("GET", kList + QStringLiteral("/0")), 0);
}

} // namespace
