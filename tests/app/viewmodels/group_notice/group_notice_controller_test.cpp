/*
 * Drives the group notice controller through a real provider container against a scripted HTTP
 * server. A test queues replies per section, opens the provider, then loads more, retries,
 * refreshes or decides an application, and compares state snapshots and recorded requests. Replies
 * are served in the order they were queued, so they must be scripted before the call that triggers
 * the read. Held and delayed replies let a test choose which of two overlapping answers arrives
 * first.
 */
#include "app/api/client/network_client_provider.h"
#include "app/api/client/request_ids.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/session_store.h"
#include "app/viewmodels/group_notice/group_notice_controller.h"
#include "framework/async/spawn.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kNotices = QStringLiteral("/api/v1/me/managed-chat-group-notices");
const QString kSummary = QStringLiteral("/api/v1/message-center/summary");
// The path names group 7 and application 5, so a test that decides has to script a pending
// application with id 5.
const QString kDecision = QStringLiteral("/api/v1/chat-groups/7/join-applications/5/decisions");

// The user id is derived as 100 + id: application 5 belongs to user 105, which a decision's answer
// has to repeat to be accepted.
Json application(qint64 id, const char *occurredAt = "2026-03-01T08:00:00Z",
                 const char *status = "pending")
{
    return {{"id", id},
            {"chat_group_id", 7},
            {"chat_group_name", "徒步"},
            {"user_id", 100 + id},
            {"nickname", "申请人"},
            {"status", status},
            {"occurred_at", occurredAt}};
}

Json page(Json items, Json cursor = nullptr, bool hasMore = false, Json total = nullptr)
{
    Json data = {
        {"items", std::move(items)}, {"next_cursor", std::move(cursor)}, {"has_more", hasMore}};
    // The key is left out when there is no total, which is not the same as a total of 0: without
    // it the controller counts items or keeps the earlier total.
    if (!total.is_null())
        data["total_count"] = std::move(total);
    return data;
}

// Passing nullptr as the review time builds the incomplete answer of the mismatch test.
Json answer(qint64 id, qint64 userId, const char *status, Json reviewedAt = "2026-03-05T08:00:00Z")
{
    return {{"id", id}, {"user_id", userId}, {"status", status}, {"reviewed_at", reviewedAt}};
}

// Stores the outcome through a pointer so a test can go on while the decision is in flight. The
// notice is taken by value because the coroutine outlives the statement that spawns it; the bool
// must live until the coroutine ends.
QCoro::Task<> approveInto(GroupNoticeController *controller, ManagedGroupApplicationNotice notice,
                          bool *result)
{
    *result = co_await controller->decideApplication(notice, QStringLiteral("approve"));
}

QCoro::Task<> markDone(QCoro::Task<> work, bool *done)
{
    // If the work throws, the flag below stays false and a test waiting for it fails.
    co_await std::move(work);
    *done = true;
}

// Keeps the shown order, so comparing the result checks sorting and duplicates as well as
// membership.
QList<qint64> idsOf(const GroupApplicationSectionState &section)
{
    QList<qint64> ids;
    for (const ManagedGroupApplicationNotice &notice : section.items)
        ids.append(notice.id);
    return ids;
}

class GroupNoticeControllerTest : public ImRestTest
{
protected:
    GroupNoticeControllerTest()
    {
        runTask(preferences.open());
        // One queue of replies per section; an empty page once it runs dry.
        server.on("GET", kNotices, [this](const RecordedRequest &request) {
            const QString section = request.query.queryItemValue(QStringLiteral("section"));
            // The reference matters: taking a reply has to shrink the stored queue. A section
            // without a script gets an empty queue here.
            QList<FakeReply> &queue = replies[section];
            if (!queue.isEmpty())
                return queue.takeFirst();
            // Checked after the queue, so replies already scripted are still served while
            // unscripted reads hang.
            if (holdEverything)
                return FakeReply::held();
            return FakeReply::envelope(page(Json::array()));
        });
        // The counters get a permanent empty answer, so a test that counts these reads need not
        // script them.
        server.on("GET", kSummary, FakeReply::envelope(Json::object()));
    }

    void reply(const char *section, Json data)
    {
        replies[QString::fromLatin1(section)].append(FakeReply::envelope(std::move(data)));
    }
    // Takes a ready-made reply for what the other overload cannot express: failures, raw statuses,
    // held and delayed answers.
    void reply(const char *section, FakeReply fake)
    {
        replies[QString::fromLatin1(section)].append(std::move(fake));
    }
    int sectionRequests(const char *section) const
    {
        int count = 0;
        for (const RecordedRequest &r : server.requestsTo("GET", kNotices))
            count += r.query.queryItemValue(QStringLiteral("section")) == QLatin1String(section);
        return count;
    }
    // The first page is asked without a cursor and shows up as an empty string, so a first load
    // followed by one more page reads "", "c1".
    QStringList cursorsSent(const char *section) const
    {
        QStringList cursors;
        for (const RecordedRequest &r : server.requestsTo("GET", kNotices)) {
            if (r.query.queryItemValue(QStringLiteral("section")) == QLatin1String(section))
                cursors.append(r.query.queryItemValue(QStringLiteral("cursor")));
        }
        return cursors;
    }

    // Starts the first load, which takes one reply from the queue of each section. Replies queued
    // after this call serve later reads.
    void open()
    {
        subscription = container.listen(groupNoticeControllerProvider,
                                        [](const AsyncValue<GroupNoticeState> &) {});
        ASSERT_TRUE(waitUntil([this] { return loaded(); }));
    }
    bool loaded() { return container.read(groupNoticeControllerProvider).hasValue(); }
    GroupNoticeState state()
    {
        // Returns a copy, so a snapshot taken before an action can be compared with the state
        // after it. There must be a value: call it after open() or once loaded() is true.
        return *container.read(groupNoticeControllerProvider).valueOrNull();
    }
    GroupNoticeController &controller()
    {
        return container.read(groupNoticeControllerProvider.notifier());
    }
    // Three pages of pending, the last one pointing at `nextCursor`.
    void expectPagingEndsWith(const char *nextCursor)
    {
        // Neighbouring pages overlap on purpose: 1, 2 then 2, 3 then 3 again. The merged list has
        // to stay 1, 2, 3.
        reply("pending", page(Json::array({application(1), application(2)}), "c1", true, 30));
        reply("pending", page(Json::array({application(2), application(3)}), "c2", true));
        // The server still claims there is more, but the cursor it hands out was already used.
        // Following it would ask for the same pages in a circle.
        reply("pending", page(Json::array({application(3)}), nextCursor, true));
        open();
        runTask(controller().loadMore(GroupNoticeSection::pending));
        EXPECT_EQ(idsOf(state().pending), (QList<qint64>{1, 2, 3}));
        EXPECT_EQ(state().pending.totalCount, 30) << "a page without a total keeps the old one";
        EXPECT_TRUE(state().pending.hasMore);

        // Sends c2, so c1 and c2 are both consumed when the third page arrives, and either of them
        // as the next cursor ends the paging.
        runTask(controller().loadMore(GroupNoticeSection::pending));
        const GroupApplicationSectionState ended = state().pending;
        EXPECT_EQ(idsOf(ended), (QList<qint64>{1, 2, 3})) << "known items add nothing";
        EXPECT_EQ(ended.consumedCursors, (QSet<QString>{"c1", "c2"}));
        EXPECT_FALSE(ended.hasMore);
        EXPECT_FALSE(ended.nextCursor);

        // A request sent here would get an empty page and leave the items as they are, so the
        // cursors sent are what proves that nothing was asked.
        runTask(controller().loadMore(GroupNoticeSection::pending));
        EXPECT_EQ(cursorsSent("pending"), (QStringList{"", "c1", "c2"})) << "nothing more is asked";
    }
    // Gives a default notice when the id is not pending, so the caller has to script that id
    // first.
    ManagedGroupApplicationNotice pendingNotice(qint64 id)
    {
        for (const ManagedGroupApplicationNotice &notice : state().pending.items) {
            if (notice.id == id)
                return notice;
        }
        return {};
    }

    // Declaration order counts: the container is built from the engine and preferences above it
    // and is destroyed before them, and the subscription goes before the container.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    ProviderContainer container{{
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a42"), QStringLiteral("r"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
        networkClientProvider.overrideWithValue(client),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        preferencesProvider.overrideWithValue(preferences),
        apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
    }};
    ProviderSubscription subscription;
    QHash<QString, QList<FakeReply>> replies;
    bool holdEverything = false;
};

TEST_F(GroupNoticeControllerTest, TheFirstLoadFillsEachSectionOnItsOwn)
{
    reply("pending",
          page(Json::array({application(1), application(2), application(1)}), "c1", true));
    // The HTTP status is 200 and the failure sits in the envelope's code. It must reach this
    // section's error without touching the other two.
    reply("processed",
          FakeReply::envelope(nullptr, 50001, QStringLiteral("处理记录暂不可用"), 200));
    reply("removed", page(Json::array({{{"id", 9}, {"nickname", "山野"}}}), nullptr, false, 4));
    open();

    const GroupNoticeState s = state();
    EXPECT_TRUE(s.sessionKey.canLoad());
    EXPECT_EQ(idsOf(s.pending), (QList<qint64>{1, 2})) << "a repeated id shows once";
    EXPECT_EQ(s.pending.totalCount, 2) << "no total: the number of items";
    EXPECT_EQ(s.pending.nextCursor, QStringLiteral("c1"));
    EXPECT_TRUE(s.pending.hasMore);
    EXPECT_TRUE(s.processed.items.isEmpty());
    EXPECT_EQ(s.processed.error, QStringLiteral("处理记录暂不可用"));
    EXPECT_EQ(s.removed.items.size(), 1);
    EXPECT_EQ(s.removed.totalCount, 4);
    EXPECT_FALSE(s.removed.error);

    // A retry reports its failure again but keeps what is shown.
    reply("pending", FakeReply::raw(500));
    runTask(controller().retrySection(GroupNoticeSection::pending));
    EXPECT_EQ(idsOf(state().pending), (QList<qint64>{1, 2}));
    EXPECT_TRUE(state().pending.error);
    // The failed retry still moved the epoch on, so the count follows reloads started, not reloads
    // that succeeded.
    EXPECT_EQ(state().pending.epoch, 1);
}

TEST_F(GroupNoticeControllerTest, NextPagesAppendWhatIsNewAndStopOnTheCursorJustUsed)
{
    expectPagingEndsWith("c2");
}

TEST_F(GroupNoticeControllerTest, NextPagesStopOnACursorUsedBefore)
{
    // The third page was fetched with c2 and points back to c1. Comparing with the last cursor
    // alone would miss this, hence the set of consumed cursors.
    expectPagingEndsWith("c1");
}

TEST_F(GroupNoticeControllerTest, ANextPageAskedBeforeARefreshIsDroppedWhenItArrivesAfter)
{
    reply("pending", page(Json::array({application(1)}), "c1", true));
    // The queue fixes who gets what: the first load takes application 1, the next page hangs, and
    // the refresh takes application 7.
    reply("pending", FakeReply::held());
    reply("pending", page(Json::array({application(7)})));
    open();

    bool lateDone = false;
    spawn(markDone(controller().loadMore(GroupNoticeSection::pending), &lateDone),
          QStringLiteral("test"));
    // The next page must have reached the server before the refresh starts, or the refresh would
    // take the held reply instead.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(state().pending.loadingMore);
    runTask(controller().refreshAll());
    EXPECT_EQ(idsOf(state().pending), QList<qint64>{7});
    EXPECT_FALSE(state().refreshing);

    server.release(FakeReply::envelope(page(Json::array({application(2)}), "c2", true)));
    // Without waiting for the late call to finish, the checks below could pass before its answer
    // was even handled.
    ASSERT_TRUE(waitUntil([&] { return lateDone; }));
    EXPECT_EQ(idsOf(state().pending), QList<qint64>{7}) << "the late page never lands";
    EXPECT_FALSE(state().pending.loadingMore);
    EXPECT_TRUE(state().pending.consumedCursors.isEmpty());
}

TEST_F(GroupNoticeControllerTest, ARefreshAnsweredAfterANewerOneIsDropped)
{
    // Opened before anything is scripted, so the first load uses up an empty page and both delayed
    // replies are left for the two reloads.
    open();
    reply("pending",
          FakeReply::envelope(page(Json::array({application(10)}))).after(std::chrono::seconds(2)));
    reply("pending",
          FakeReply::envelope(page(Json::array({application(20)}))).after(std::chrono::seconds(1)));
    bool olderDone = false;
    spawn(markDone(controller().retrySection(GroupNoticeSection::pending), &olderDone),
          QStringLiteral("older"));
    spawn(controller().refreshAll(), QStringLiteral("newer"));
    // Three requests are the first load, the retry and the refresh. Both reloads must be on their
    // way before time moves, since their delays of 2 and 1 seconds set the order of the answers.
    ASSERT_TRUE(waitUntil([&] { return sectionRequests("pending") == 3; }));

    // One second releases the newer answer, 20. The next second releases the older one, 10, which
    // must not replace it.
    advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return idsOf(state().pending) == QList<qint64>{20}; }));
    advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return !state().refreshing; }));
    ASSERT_TRUE(waitUntil([&] { return olderDone; }));
    EXPECT_EQ(idsOf(state().pending), QList<qint64>{20});
}

TEST_F(GroupNoticeControllerTest, TwoQuickDecisionsOnOneApplicationSendOneRequest)
{
    reply("pending", page(Json::array({application(5), application(6)}), nullptr, false, 2));
    server.on("POST", kDecision, FakeReply::held());
    open();
    const ManagedGroupApplicationNotice notice = pendingNotice(5);

    bool first = false;
    spawn(approveInto(&controller(), notice, &first), QStringLiteral("first"));
    // The first call is still waiting for its answer, so these return false at once. The lock is
    // on the application and not on the decision, which is why a reject is turned away too.
    EXPECT_FALSE(runTask(controller().decideApplication(notice, QStringLiteral("approve"))));
    EXPECT_FALSE(runTask(controller().decideApplication(notice, QStringLiteral("reject"))))
        << "one decision per application at a time";
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // The key is the group id and the application id, here 7 and 5.
    EXPECT_TRUE(state().processingApplicationKeys.contains(QStringLiteral("7:5")));

    holdEverything = true; // the reconciliation's reads wait
    server.release(FakeReply::envelope(answer(5, 105, "approved")));
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(server.count("POST", kDecision), 1);
    // The key is built from the application and the decision, so repeating the same decision
    // carries the same key and the server can recognise it.
    EXPECT_EQ(server.requestsTo("POST", kDecision).first().header("idempotency-key"),
              RequestIds::stable(QStringLiteral("managed-group-application:5:approve")).toUtf8());
    EXPECT_TRUE(state().processingApplicationKeys.isEmpty());
}

TEST_F(GroupNoticeControllerTest, AnApprovalMovesTheNoticeToTheTopOfProcessed)
{
    // A total of 0 beside two items is deliberate: taking one away would give -1 if the count were
    // not clamped.
    reply("pending", page(Json::array({application(5), application(6)}), nullptr, false, 0));
    // Both processed entries occurred after application 5, which dates from 1 March. Sorting by
    // that date would put 5 last, so its place at the top comes from the decision.
    reply("processed", page(Json::array({application(3, "2026-03-04T08:00:00Z", "rejected"),
                                         application(4, "2026-03-03T08:00:00Z", "approved")}),
                            nullptr, false, 2));
    server.on("POST", kDecision, FakeReply::envelope(answer(5, 105, "approved")));
    open();
    const GroupNoticeState before = state();

    // The reconciliation would otherwise receive empty pages and wipe the lists before the local
    // move could be checked.
    holdEverything = true;
    EXPECT_TRUE(
        runTask(controller().decideApplication(pendingNotice(5), QStringLiteral("approve"))));
    const GroupNoticeState after = state();
    EXPECT_EQ(idsOf(after.pending), QList<qint64>{6});
    EXPECT_EQ(after.pending.totalCount, 0) << "never below 0";
    EXPECT_EQ(idsOf(after.processed), (QList<qint64>{5, 3, 4}));
    EXPECT_EQ(after.processed.items[0].status, QStringLiteral("approved"));
    EXPECT_EQ(after.processed.totalCount, 3);
    EXPECT_EQ(after.pending.epoch, before.pending.epoch + 1);
    EXPECT_EQ(after.processed.epoch, before.processed.epoch + 1);
    EXPECT_GT(container.read(chatGroupMembershipRefreshProvider).value(7), 0)
        << "group lists learn of the new member";
    // The reconciliation asks for both lists and the counters again.
    ASSERT_TRUE(waitUntil([&] {
        // Two requests per list are the first load and the reconciliation. The removed section
        // stays at one because a decision does not reload it.
        return sectionRequests("pending") == 2 && sectionRequests("processed") == 2 &&
               server.count("GET", kSummary) >= 1;
    }));
    EXPECT_EQ(sectionRequests("removed"), 1);
}

// One wrong answer and the message it must raise.
struct MismatchCase
{
    const char *name;
    Json answer;
    const char *message;
};

TEST_F(GroupNoticeControllerTest, AnAnswerThatDoesNotMatchTheRequestFailsAndChangesNothing)
{
    // The accepted answer would be 5, 105, "approved" with a review time. Each case spoils one of
    // these: a wrong id or user breaks the match, a wrong status or missing time breaks
    // completeness.
    const MismatchCase cases[] = {
        {"another application", answer(6, 105, "approved"), "入群审核结果与请求不一致"},
        {"another user", answer(5, 106, "approved"), "入群审核结果与请求不一致"},
        {"the other status", answer(5, 105, "rejected"), "入群审核结果状态不完整"},
        {"no review time", answer(5, 105, "approved", nullptr), "入群审核结果状态不完整"},
    };
    reply("pending", page(Json::array({application(5)}), nullptr, false, 1));
    open();
    const GroupNoticeState before = state();
    for (const MismatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("POST", kDecision, FakeReply::envelope(c.answer));
        const auto failure = thrownBy<FormatException>(
            controller().decideApplication(pendingNotice(5), QStringLiteral("approve")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), QString::fromUtf8(c.message));
        // Equality also covers the applications being processed. If 7:5 were left there, the next
        // case would be refused without a request and would not throw.
        EXPECT_EQ(state(), before);
    }
}

TEST_F(GroupNoticeControllerTest, AConflictReloadsPendingAndProcessedAndTheCounters)
{
    reply("pending", page(Json::array({application(5)}), nullptr, false, 1));
    server.on("POST", kDecision,
              FakeReply::envelope(nullptr, 40901, QStringLiteral("申请已处理"), 409));
    open();
    // Queued after open(), so these serve the reload that follows the conflict: application 5 has
    // left pending and appears as processed.
    reply("pending", page(Json::array()));
    reply("processed", page(Json::array({application(5, "2026-03-05T08:00:00Z", "approved")})));

    const auto failure = thrownBy<ApiException>(
        controller().decideApplication(pendingNotice(5), QStringLiteral("reject")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("申请已处理"));
    // The exception reaches the caller before the reload is known to be finished, so the lists
    // have to be waited for.
    ASSERT_TRUE(waitUntil([&] {
        return idsOf(state().processed) == QList<qint64>{5} && state().pending.items.isEmpty() &&
               server.count("GET", kSummary) >= 1;
    }));
    EXPECT_EQ(sectionRequests("removed"), 1);
    EXPECT_TRUE(state().processingApplicationKeys.isEmpty());
}

TEST_F(GroupNoticeControllerTest, SigningOutDuringALoadLeavesNothingOfTheOldAccount)
{
    // open() cannot be used here: it waits for a value, and with the replies held none arrives.
    holdEverything = true;
    subscription = container.listen(groupNoticeControllerProvider,
                                    [](const AsyncValue<GroupNoticeState> &) {});
    // One held request per section, so the sign-out falls in the middle of the whole load.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 3; }));
    container.read(sessionStoreProvider.notifier()).clear();
    // Answers what is still held with the old account's data, until nothing is left to release.
    while (server.release(
        FakeReply::envelope(page(Json::array({application(1)}), nullptr, false, 1)))) {
    }
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // Gives late answers a chance to be delivered, so the comparison below would catch one that
    // slipped in.
    QCoreApplication::processEvents();
    const GroupNoticeState s = state();
    EXPECT_FALSE(s.sessionKey.canLoad());
    EXPECT_EQ(s, GroupNoticeState::empty(s.sessionKey));
}

} // namespace
