// Group read state: which receipts are taken, and how sync reports others'
// messages and asks own messages' counts in batches, once each, stopping as
// soon as the conversation is gone.

#include "app/services/chat_read/group_read_state.h"
#include "chat_read_messages.h"
#include "framework/async/shared_task.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The sync tests rely on groupKey() without an argument naming this same group: messages of any
// other group are skipped, so a mismatch would leave the recorded calls empty.
const QString kGroup = QStringLiteral("grp_1");

// The group comes last here so that it can default, but first in the receipt's own field order.
// Swapping the two strings in the braces would still compile.
ImGroupReadReceipt receipt(QString id, qint64 read, qint64 unread, QString group = kGroup)
{
    return {std::move(group), std::move(id), read, unread};
}

// A receipt is taken when its read count is higher, or when the read count is equal and the unread
// count differs. From 3 read and 5 unread, {4, 4} and {3, 4} are taken, while {2, 6} is older news
// and leaves {3, 5}. Negative counts and other groups change nothing.
TEST(GroupReadStateApplyTest, TakesOnlyReceiptsThatMoveTheCountsOn)
{
    struct Case
    {
        const char *name;
        ImGroupReadReceipt next; // after 3 read, 5 unread for "m1"
        std::pair<qint64, qint64> expected;
    };
    const Case cases[] = {
        {"a higher read count", receipt("m1", 4, 4), {4, 4}},
        {"a lower read count", receipt("m1", 2, 6), {3, 5}},
        {"the same counts", receipt("m1", 3, 5), {3, 5}},
        {"the same read count, another unread count", receipt("m1", 3, 4), {3, 4}},
        {"another group", receipt("m1", 9, 0, QStringLiteral("grp_2")), {3, 5}},
        {"a negative read count", receipt("m1", -1, 9), {3, 5}},
        {"a negative unread count", receipt("m1", 4, -1), {3, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupReadState state(kGroup);
        state.apply(receipt("m1", 3, 5));
        // Held across the second apply() on purpose, to show that a value handed out earlier is
        // not changed under its holder.
        const GroupReadState::Receipts before = state.value();
        // Attached after the first apply(), so the spy counts only what the case's own receipt
        // emits.
        QSignalSpy changed(&state, &GroupReadState::changed);

        state.apply(c.next);

        const auto held = state.receiptFor(QStringLiteral("m1"));
        ASSERT_TRUE(held);
        EXPECT_EQ(std::make_pair(held->readCount, held->unreadCount), c.expected);
        // The expected counts also settle the signal: a case that ends at the starting {3, 5} was
        // refused and must stay silent, and the others emit changed() exactly once.
        const bool taken = c.expected != std::make_pair(qint64(3), qint64(5));
        EXPECT_EQ(changed.count(), taken ? 1 : 0);
        // Whoever held the earlier value still sees it.
        EXPECT_EQ(before.value(QStringLiteral("m1")).readCount, 3);
    }
}

// An id made of spaces counts as blank. After dispose() the state can still be read, but apply()
// no longer stores anything.
TEST(GroupReadStateApplyTest, IgnoresBlankIdsAndEverythingAfterDispose)
{
    GroupReadState state(kGroup);
    state.apply(receipt(QStringLiteral("  "), 1, 1));
    EXPECT_TRUE(state.value().isEmpty());

    state.dispose();
    state.apply(receipt(QStringLiteral("m1"), 1, 1));
    EXPECT_TRUE(state.value().isEmpty());
}

// Records each call as "report:<ids>" or "load:<ids>"; answers loads from
// `counts`; can fail or hold a kind of call.
class GroupReadSyncTest : public ::testing::Test
{
protected:
    GroupReadState state{kGroup};
    QStringList calls;
    // An id without an entry is answered with 1 read and 2 unread, so a load gives a receipt for
    // each id it was asked about.
    QHash<QString, std::pair<qint64, qint64>> counts;
    bool failReports = false;
    bool failLoads = false;
    bool active = true;
    // Extra receipts every load answers with (another batch's, another group's).
    QList<ImGroupReadReceipt> extra;
    // When set, calls of the kind named by holdKind wait on this source after they are recorded.
    // setDone() lets them go on, which gives a test time to change the state while a call is under
    // way.
    std::optional<SharedTaskSource<void>> hold;
    QString holdKind;

    // A static coroutine with its ids by value, because parameters are copied into the coroutine
    // frame while a lambda's captures are not. The call is recorded before it can wait or throw,
    // so held and failed calls count as made.
    static QCoro::Task<> reportCall(GroupReadSyncTest *self, QStringList ids)
    {
        self->calls.append(QStringLiteral("report:") + ids.join(QLatin1Char(',')));
        if (self->hold && self->holdKind == QLatin1String("report"))
            co_await self->hold->task();
        if (self->failReports)
            throw std::runtime_error("report failed");
    }

    static QCoro::Task<QList<ImGroupReadReceipt>> loadCall(GroupReadSyncTest *self, QStringList ids)
    {
        self->calls.append(QStringLiteral("load:") + ids.join(QLatin1Char(',')));
        if (self->hold && self->holdKind == QLatin1String("load"))
            co_await self->hold->task();
        if (self->failLoads)
            throw std::runtime_error("load failed");
        // The extra receipts go in front of the asked ones, so a wrongly accepted extra would be
        // applied first.
        QList<ImGroupReadReceipt> answer = self->extra;
        for (const QString &id : ids) {
            const auto [read, unread] = self->counts.value(id, {1, 2});
            answer.append(receipt(id, read, unread));
        }
        co_return answer;
    }

    // The active flag is read through a lambda each time the sync asks, so a test can flip it
    // between two steps of a running sync.
    QCoro::Task<bool> sync(QList<ImMessagePtr> messages)
    {
        return state.sync([this] { return active; }, std::move(messages),
                          [this](QStringList ids) { return loadCall(this, std::move(ids)); },
                          [this](QStringList ids) { return reportCall(this, std::move(ids)); });
    }

    static ImMessagePtr message(QString id, bool mine, bool asksReceipt = true)
    {
        ImMessage m = chatReadMessage(groupKey(), std::move(id), mine);
        m.needsReadReceipt = asksReceipt;
        return makeImMessage(std::move(m));
    }

    static QList<ImMessagePtr> messages(const QString &prefix, int count, bool mine)
    {
        QList<ImMessagePtr> list;
        for (int i = 0; i < count; ++i)
            list.append(message(prefix + QString::number(i), mine));
        return list;
    }

    // The range is half open, like the batches: ids("m", 20, 23) gives "m20,m21,m22", joined the
    // same way as the recorded calls.
    static QString ids(const QString &prefix, int from, int to)
    {
        QStringList list;
        for (int i = from; i < to; ++i)
            list.append(prefix + QString::number(i));
        return list.join(QLatin1Char(','));
    }
};

// The 45 own messages split into 20, 20 and 5. The count for m44 differs from the default answer,
// so finding 7 shows that the short last batch was applied as well.
TEST_F(GroupReadSyncTest, ReportsOthersAndAsksOwnInBatchesOfTwenty)
{
    QList<ImMessagePtr> list = messages(QStringLiteral("o"), 3, false);
    list += messages(QStringLiteral("m"), 45, true);
    counts.insert(QStringLiteral("m44"), {7, 0});

    EXPECT_TRUE(runTask(sync(list)));

    EXPECT_EQ(calls, (QStringList{QStringLiteral("report:") + ids("o", 0, 3),
                                  QStringLiteral("load:") + ids("m", 0, 20),
                                  QStringLiteral("load:") + ids("m", 20, 40),
                                  QStringLiteral("load:") + ids("m", 40, 45)}));
    // Only own messages gain receipts. The three reported ones add nothing, hence 45 and not 48.
    EXPECT_EQ(state.value().size(), 45);
    EXPECT_EQ(state.receiptFor(QStringLiteral("m44"))->readCount, 7);
}

// Repeats are dropped both within one list and across syncs. The second sync passes the whole
// first list again, yet only o2 leads to a call.
TEST_F(GroupReadSyncTest, EachMessageIsReportedAndAskedOncePerPageLife)
{
    const QList<ImMessagePtr> first{message("o1", false), message("m1", true), message("m1", true),
                                    message("o1", false)};
    EXPECT_TRUE(runTask(sync(first)));
    EXPECT_TRUE(runTask(sync(first + QList<ImMessagePtr>{message("o2", false)})));
    EXPECT_EQ(calls, (QStringList{"report:o1", "load:m1", "report:o2"}));

    // Fresh counts are asked again; reports are never repeated.
    state.invalidateQueries();
    // Three calls were made so far. This sync adds load:m1 alone, giving four; a fifth would mean
    // o1 had been reported twice.
    EXPECT_TRUE(runTask(sync(first)));
    EXPECT_EQ(calls.last(), QStringLiteral("load:m1"));
    EXPECT_EQ(calls.size(), 4);
}

// Each message fails one condition for a receipt: the flag, the delivery, the visibility, the
// kind, the group or the id. A null entry has to be skipped too. With nothing left to call, the
// sync still answers true, because nothing failed.
TEST_F(GroupReadSyncTest, MessagesOutsideReceiptsAreNeitherReportedNorAsked)
{
    ImMessage sending = chatReadMessage(groupKey(), "m_sending", true);
    sending.needsReadReceipt = true;
    sending.delivery = ImMessageDeliveryState::sending;
    ImMessage recalled = chatReadMessage(groupKey(), "o_recalled", false);
    recalled.needsReadReceipt = true;
    recalled.visibility = ImMessageVisibility::recalled;
    ImMessage notice = chatReadMessage(groupKey(), "o_notice", false);
    notice.needsReadReceipt = true;
    notice.kind = ImMessageKind::system;
    ImMessage otherGroup = chatReadMessage(groupKey("grp_2"), "o_elsewhere", false);
    otherGroup.needsReadReceipt = true;
    ImMessage noId = chatReadMessage(groupKey(), " ", true);
    noId.needsReadReceipt = true;
    const QList<ImMessagePtr> list{message("o_plain", false, false),
                                   message("m_plain", true, false),
                                   makeImMessage(sending),
                                   makeImMessage(recalled),
                                   makeImMessage(notice),
                                   makeImMessage(otherGroup),
                                   makeImMessage(noId),
                                   nullptr};

    EXPECT_TRUE(runTask(sync(list)));

    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(state.reportedIds().isEmpty());
    EXPECT_TRUE(state.queriedIds().isEmpty());
}

// The grp_2 receipt carries the id m1 with 9 read and comes first. If its group were not checked,
// the real answer of 2 read would then be refused as lower, and the test would see 9.
TEST_F(GroupReadSyncTest, OnlyReceiptsOfTheAskedBatchAreTaken)
{
    extra = {receipt("m_unasked", 5, 5), receipt("m1", 9, 0, QStringLiteral("grp_2"))};
    counts.insert(QStringLiteral("m1"), {2, 3});

    EXPECT_TRUE(runTask(sync({message("m1", true)})));

    EXPECT_FALSE(state.receiptFor(QStringLiteral("m_unasked")));
    EXPECT_EQ(state.receiptFor(QStringLiteral("m1"))->readCount, 2);
}

// The 25 messages of others need two report batches, but the first failure ends the reporting, so
// only o0 to o19 appear. The failed ids stay out of reportedIds(), and the query for m1 goes
// ahead.
TEST_F(GroupReadSyncTest, AFailedReportStillAsksTheCountsButAnswersFalse)
{
    failReports = true;
    QList<ImMessagePtr> list = messages(QStringLiteral("o"), 25, false);
    list.append(message("m1", true));

    EXPECT_FALSE(runTask(sync(list)));

    EXPECT_EQ(calls, (QStringList{QStringLiteral("report:") + ids("o", 0, 20), "load:m1"}));
    EXPECT_TRUE(state.reportedIds().isEmpty());
    EXPECT_TRUE(state.receiptFor(QStringLiteral("m1")));
}

// A failed first batch keeps the second from being asked. Its ids are not kept as queried, so the
// next sync starts again at m0 and makes both calls, 20 ids and then 5.
TEST_F(GroupReadSyncTest, AFailedQueryEndsTheSyncAndIsAskedAgainNextTime)
{
    failLoads = true;
    const QList<ImMessagePtr> list = messages(QStringLiteral("m"), 25, true);

    EXPECT_FALSE(runTask(sync(list)));
    EXPECT_EQ(calls, QStringList{QStringLiteral("load:") + ids("m", 0, 20)});

    failLoads = false;
    EXPECT_TRUE(runTask(sync(list)));
    EXPECT_EQ(calls.mid(1), (QStringList{QStringLiteral("load:") + ids("m", 0, 20),
                                         QStringLiteral("load:") + ids("m", 20, 25)}));
}

// With 25 messages on each side, a complete sync would make four calls. Holding a report stops at
// the first one; holding a query stops at the third, when both report batches are done and 25 ids
// are recorded.
TEST_F(GroupReadSyncTest, StopsWhenTheConversationIsGoneDuringACall)
{
    enum class Leave { inactive, disposed };
    struct Case
    {
        const char *name;
        const char *heldKind;
        Leave leave;
        int callsMade; // 2 report batches, then the first query
        int reportedAfter;
    };
    const Case cases[] = {
        {"inactive during a report", "report", Leave::inactive, 1, 0},
        {"disposed during a report", "report", Leave::disposed, 1, 0},
        {"inactive during a query", "load", Leave::inactive, 3, 25},
        {"disposed during a query", "load", Leave::disposed, 3, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        active = true;
        // A new source for each case: the previous one is already done and would let the held call
        // run straight through.
        hold.emplace();
        holdKind = QString::fromLatin1(c.heldKind);
        // Built anew for each case, because dispose() is final and ids reported in one case would
        // be skipped in the next.
        GroupReadState fresh(kGroup);
        QList<ImMessagePtr> list = messages(QStringLiteral("o"), 25, false);
        list += messages(QStringLiteral("m"), 25, true);
        TaskProbe<bool> probe(
            fresh.sync([this] { return active; }, list,
                       [this](QStringList ids) { return loadCall(this, std::move(ids)); },
                       [this](QStringList ids) { return reportCall(this, std::move(ids)); }));
        // Runs the sync up to the held call, so that the conversation ends while that call is
        // still open.
        drainEvents();
        ASSERT_EQ(calls.size(), c.callsMade);

        if (c.leave == Leave::disposed)
            fresh.dispose();
        else
            active = false;
        // Released only after the leave, so the call itself succeeds. Its result must still be
        // dropped: a report finished too late is not recorded, which is why the report cases
        // expect 0.
        hold->setDone();
        drainEvents();

        ASSERT_TRUE(probe.done());
        EXPECT_FALSE(probe.value());
        EXPECT_EQ(calls.size(), c.callsMade);
        EXPECT_EQ(fresh.reportedIds().size(), c.reportedAfter);
        EXPECT_TRUE(fresh.queriedIds().isEmpty());
        EXPECT_TRUE(fresh.value().isEmpty());
    }
}

// The activity check answers true throughout, so the destroyed state is the only reason left for
// the sync to stop. It resumes after owned.reset() and has to notice this before using any member.
TEST_F(GroupReadSyncTest, ASyncOutlivingItsStateEndsWithoutTouchingIt)
{
    hold.emplace();
    holdKind = QStringLiteral("load");
    auto owned = std::make_unique<GroupReadState>(kGroup);
    TaskProbe<bool> probe(
        owned->sync([] { return true; }, {message("m1", true)},
                    [this](QStringList ids) { return loadCall(this, std::move(ids)); },
                    [this](QStringList ids) { return reportCall(this, std::move(ids)); }));
    drainEvents();
    owned.reset();
    hold->setDone();
    drainEvents();

    ASSERT_TRUE(probe.done());
    EXPECT_FALSE(probe.value());
}

// Inactive is tried first because the flag can be set back, while dispose() cannot be undone.
TEST_F(GroupReadSyncTest, NothingIsCalledWhenInactiveOrDisposed)
{
    active = false;
    EXPECT_FALSE(runTask(sync({message("o1", false), message("m1", true)})));
    active = true;
    state.dispose();
    EXPECT_FALSE(runTask(sync({message("o1", false), message("m1", true)})));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
