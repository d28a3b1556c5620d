// Opening a conversation: proving access, the cached snapshot, the IM history,
// older pages, live events, the ends of a chat and leaving, on the fake IM
// client, a loopback REST service and the virtual clock.

#include "app/services/messages/group_access_store.h"
#include "app/services/offline/primary_page_cache.h"
#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "conversation_page_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The 7 must match the chat group id the pages are opened with, or the held replies and request
// counts below would watch the wrong path.
const QString kGroupPath = QStringLiteral("/api/v1/chat-groups/7");

// The tests script the fake IM client, the REST server and the cache through one world, open a
// page and settle it, then read what it shows. With no read cache the page loads through
// loadMessages; with one it asks for loadHistoryPage, so a test must arm its failure or hang on
// the method that its setup leads to.
class ConversationPageLoadTest : public ::testing::Test
{
protected:
    ConversationPageWorld world;

    // Installs an empty cache and has to run before the page opens. Tests fill its stored list
    // afterwards.
    void useReadCache() { world.readCache = std::make_shared<MemoryChatReadCache>(); }
    // The reply names the same IM group id the page is opened with, so the access check finds a
    // matching group.
    void serveGroup()
    {
        world.server.on("GET", kGroupPath,
                        FakeReply::envelope(groupDetailJson(7, world.group.targetId)));
    }
};

TEST_F(ConversationPageLoadTest,
       AGroupEntryWithoutAPositiveChatGroupIdShowsTheEntryErrorAndRetriesToIt)
{
    // The id is missing, zero and not a number in turn; all three must count as no id. The %23 is
    // the encoded # of the group id, which would otherwise start a URL fragment.
    const QString locations[] = {
        QStringLiteral("/conversations/group/@TGS%23g1?title=x"),
        QStringLiteral("/conversations/group/@TGS%23g1?chat_group_id=0"),
        QStringLiteral("/conversations/group/@TGS%23g1?chat_group_id=abc"),
    };
    for (const QString &location : locations) {
        SCOPED_TRACE(location.toStdString());
        ConversationPageState &page = world.open(ConversationPageArgs::fromRoute(
            QStringLiteral("group"), world.group.targetId, location));
        ASSERT_TRUE(world.settle(page));
        EXPECT_EQ(page.errorText(), QStringLiteral("群聊入口信息不完整，请从社群详情重新进入"));
        EXPECT_FALSE(page.composerEnabled());

        // Loading again must arrive at the same error, since the entry itself is what lacks the
        // id.
        runTask(page.connectAndLoad());
        EXPECT_EQ(page.errorText(), QStringLiteral("群聊入口信息不完整，请从社群详情重新进入"));
    }
    // The counts run over all three entries and their retries, so zero means that none of them
    // reached the IM service or the server.
    EXPECT_EQ(world.fake->count(QStringLiteral("loadMessages")), 0);
    EXPECT_EQ(world.server.count("GET", kGroupPath), 0);
}

TEST_F(ConversationPageLoadTest, AVerifiedGroupShowsItsHistoryUnderTheGroupsName)
{
    serveGroup();
    world.fake->messages = {chatMessage(world.group, QStringLiteral("m1"), 1),
                            chatMessage(world.group, QStringLiteral("m2"), 2)};
    ConversationPageState &page = world.openGroup();
    // Loading is already on when open returns, before any event has run, so the page does not
    // start out looking empty.
    EXPECT_TRUE(page.loading());
    ASSERT_TRUE(world.settle(page));
    EXPECT_EQ(idsOf(page.messages()), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    EXPECT_EQ(page.title(), QStringLiteral("读书会"));
    EXPECT_FALSE(page.errorText());
    EXPECT_TRUE(page.composerEnabled());
    // Without the read cache the newest 30 come at once and no older paging is offered.
    EXPECT_EQ(world.fake->count(QStringLiteral("loadMessages")), 1);
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::hidden);
}

// The receipt made on creating a group stands in for the server check while it is recent and from
// the current session. Each case opens a page with its own receipt and counts the requests for the
// group.
TEST_F(ConversationPageLoadTest, ACreationReceiptSkipsTheServerCheckOnlyWhileFresh)
{
    serveGroup();
    const SessionState session = world.container().read(sessionStoreProvider);
    // 119 and 121 seconds lie on either side of the age limit. The last case is only 10 seconds
    // old, so the other session generation alone must cause its check.
    struct Case
    {
        const char *name;
        qint64 ageSeconds;
        qint64 generationOffset;
        int expectedChecks;
    } cases[] = {
        {"fresh", 119, 0, 0},
        {"too old", 121, 0, 1},
        {"another session", 10, 1, 1},
    };
    // The server's count is not reset between cases, so the expected total is added up: 0 after
    // the first, 1 after the second, 2 after the third.
    int checks = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreatedGroupConversationReceipt receipt;
        receipt.userId = QStringLiteral("42");
        receipt.sessionGeneration = session.generation + c.generationOffset;
        receipt.chatGroupId = 7;
        receipt.imGroupId = world.group.targetId;
        // The age is taken from the world's clock, so a case cannot drift over the limit while the
        // test runs.
        receipt.createdAt = world.clock->nowUtc().addSecs(-c.ageSeconds);
        ConversationPageArgs args;
        args.conversation = world.group;
        args.chatGroupId = 7;
        args.createdGroupReceipt = receipt;
        ConversationPageState &page = world.open(args);
        ASSERT_TRUE(world.settle(page));
        EXPECT_FALSE(page.errorText());
        checks += c.expectedChecks;
        EXPECT_EQ(world.server.count("GET", kGroupPath), checks);
    }
}

TEST_F(ConversationPageLoadTest, AGroupThatMayNotBeEnteredShowsWhyAndRevokesNothingItDidNotHave)
{
    auto detail = groupDetailJson(7, world.group.targetId);
    // The rest of the reply stays valid, so this flag alone closes the group.
    detail["can_enter_chat"] = false;
    world.server.on("GET", kGroupPath, FakeReply::envelope(detail));
    ConversationPageState &page = world.openGroup();
    ASSERT_TRUE(world.settle(page));
    EXPECT_EQ(page.errorText(), QStringLiteral("群聊暂不可进入，请稍后重试"));
    EXPECT_TRUE(page.messages().isEmpty());
}

TEST_F(ConversationPageLoadTest, AGroupEndWhileOpenEmptiesThePageWithItsText)
{
    serveGroup();
    world.fake->messages = {chatMessage(world.group, QStringLiteral("m1"), 1)};
    // Both rounds end the same group. The second page must still show m1 after the first round's
    // end, so opening with a passed check lets the group in again.
    for (const bool dissolved : {false, true}) {
        SCOPED_TRACE(dissolved);
        ConversationPageState &page = world.openGroup();
        ASSERT_TRUE(world.settle(page));
        ASSERT_EQ(page.messages().size(), 1);
        // The end comes from the shared access store and not from the page, which has to react
        // without being asked.
        world.container().read(groupAccessProvider.notifier()).end(world.group.targetId, dissolved);
        drainEvents();
        EXPECT_TRUE(page.messages().isEmpty());
        EXPECT_EQ(page.errorText(), dissolved
                                        ? QStringLiteral("群聊已解散，无法继续查看或发送消息")
                                        : QStringLiteral("你已不在该群聊，无法继续查看或发送消息"));
        // Messages of an ended group no longer arrive.
        world.fake->emitEvent(ImMessageReceived{chatMessage(world.group, QStringLiteral("m9"), 9)});
        drainEvents();
        EXPECT_TRUE(page.messages().isEmpty());
    }
}

TEST_F(ConversationPageLoadTest, AnEndedPeerEmptiesThePageAndDropsWhatTheCacheHeld)
{
    useReadCache();
    world.readCache->stored = {chatMessage(world.peer, QStringLiteral("c1"), 1)};
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m2"), 2)};
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    // The cached c1 and the fetched m2 are merged in time order, so the end below has rows from
    // both sources to clear.
    ASSERT_EQ(idsOf(page.messages()), (QStringList{QStringLiteral("c1"), QStringLiteral("m2")}));

    world.container().read(c2cTerminatedPeersProvider.notifier()).setState({world.peer.targetId});
    drainEvents();
    EXPECT_TRUE(page.messages().isEmpty());
    // The page text and the composer's reason are worded differently: one speaks of viewing and
    // sending, the other of sending only.
    EXPECT_EQ(page.errorText(), QStringLiteral("该私聊已结束，无法继续查看或发送消息"));
    EXPECT_EQ(page.disabledReason(), QStringLiteral("该私聊已结束，无法继续发送消息"));

    // Opened again, the ended chat shows nothing of what the cache still holds.
    ConversationPageState &again = world.openPeer();
    ASSERT_TRUE(world.settle(again));
    EXPECT_TRUE(again.messages().isEmpty());
}

TEST_F(ConversationPageLoadTest, AFailureAfterConfirmedContentKeepsItAndOnlyToasts)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    ConversationPageState &page = world.openPeer();
    ToastLog toasts(page);
    ASSERT_TRUE(world.settle(page));
    ASSERT_EQ(page.messages().size(), 1);

    // Armed after the first load has succeeded, so only the reload fails. The method is
    // loadMessages because this test has no read cache.
    world.fake->failNext(
        QStringLiteral("loadMessages"),
        ImClientException(QStringLiteral("拉取失败"), 6012, ImFailureKind::unknown));
    runTask(page.connectAndLoad());
    EXPECT_EQ(idsOf(page.messages()), QStringList{QStringLiteral("m1")});
    // The page error stays unset because it would take the place of content that is already
    // confirmed.
    EXPECT_FALSE(page.errorText());
    EXPECT_EQ(toasts.texts, QStringList{QStringLiteral("聊天内容刷新失败，请稍后重试")});
}

// With no rows to keep, the exception's own text becomes the page error and the composer is
// closed.
TEST_F(ConversationPageLoadTest, AFailureWithNothingShownBecomesThePageError)
{
    struct Case
    {
        const char *name;
        ImClientException error;
        QString shown;
    } cases[] = {
        {"IM failure", ImClientException(QStringLiteral("拉取失败"), 6012),
         QStringLiteral("拉取失败")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        world.fake->failNext(QStringLiteral("loadMessages"), c.error);
        ConversationPageState &page = world.openPeer();
        ASSERT_TRUE(world.settle(page));
        EXPECT_EQ(page.errorText(), c.shown);
        EXPECT_FALSE(page.composerEnabled());
    }
}

// The offline-first road: the display cache is on for the account.
class ConversationPageOfflineFirstTest : public ConversationPageLoadTest
{
protected:
    void SetUp() override
    {
        world.displayCache = true;
        useReadCache();
    }
    // Stores what the page remembers about entering a group, keyed by the IM group id. A failed
    // ASSERT here leaves only this helper; the calling test would run on.
    void rememberGate(const nlohmann::json &gate)
    {
        auto cache = world.container().read(primaryPageCacheProvider);
        ASSERT_TRUE(cache && cache->isActive());
        runTask(cache->remember(QStringLiteral("group.history.") + world.group.targetId, gate));
    }
};

TEST_F(ConversationPageOfflineFirstTest, AGroupsCachedHistoryShowsOnlyUnderItsOwnChatGroupId)
{
    world.readCache->stored = {chatMessage(world.group, QStringLiteral("c1"), 1)};
    // The unanswered request freezes the page between the cached view and the server's verdict, so
    // what it shows comes from the cache alone.
    world.server.on("GET", kGroupPath, FakeReply::held());
    // The key is the same in both cases; only the remembered chat group id differs. Gate 8 does
    // not match the opened group 7, so c1 stays hidden, while gate 7 lets it show.
    struct Case
    {
        const char *name;
        qint64 gateId;
        bool shown;
    } cases[] = {{"another group's gate", 8, false}, {"its own gate", 7, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rememberGate({{"allowed", true}, {"id", c.gateId}});
        ConversationPageState &page = world.openGroup();
        // A held request means the page has reached the server check, which is the point where the
        // cached rows are judged.
        ASSERT_TRUE(waitUntil([&] {
            drainEvents();
            return world.server.heldCount() > 0;
        }));
        // Still loading in both cases: a shown snapshot does not count as a finished load.
        EXPECT_TRUE(page.loading());
        EXPECT_EQ(page.messages().size(), c.shown ? 1 : 0);
        EXPECT_EQ(page.snapshotShown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(page.disabledReason(),
                      QStringLiteral("聊天暂未连接，仅展示本地记录，联网后可发送"));
        }
        // The request must be answered before the next case, both to let this page settle and so
        // that the next wait sees a request of its own.
        world.server.release(FakeReply::envelope(groupDetailJson(7, world.group.targetId)));
        ASSERT_TRUE(world.settle(page));
    }
}

TEST_F(ConversationPageOfflineFirstTest, ATransientFailureKeepsTheSnapshotAndOtherFailuresReplaceIt)
{
    // Text and code are the same in both cases, so the failure kind alone decides whether c1
    // stays.
    struct Case
    {
        const char *name;
        ImFailureKind kind;
        bool kept;
    } cases[] = {{"transient", ImFailureKind::transient, true},
                 {"not transient", ImFailureKind::unknown, false}};
    world.readCache->stored = {chatMessage(world.peer, QStringLiteral("c1"), 1)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a read cache in place the load goes through loadHistoryPage, so the failure is
        // armed there.
        world.fake->failNext(QStringLiteral("loadHistoryPage"),
                             ImClientException(QStringLiteral("网络不可用"), 9520, c.kind));
        ConversationPageState &page = world.openPeer();
        ASSERT_TRUE(world.settle(page));
        if (c.kept) {
            EXPECT_EQ(idsOf(page.messages()), QStringList{QStringLiteral("c1")});
            EXPECT_TRUE(page.snapshotShown());
            EXPECT_FALSE(page.errorText());
            EXPECT_EQ(page.disabledReason(),
                      QStringLiteral("聊天暂未连接，仅展示本地记录，联网后可发送"));
            // Older paging is not offered while only the snapshot stands, even though rows are
            // listed.
            EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::hidden);
        } else {
            EXPECT_TRUE(page.messages().isEmpty());
            EXPECT_FALSE(page.snapshotShown());
            EXPECT_EQ(page.errorText(), QStringLiteral("网络不可用"));
        }
    }
}

TEST_F(ConversationPageLoadTest, TheImServicesPageIsShownAtItsEndBeforeTheCacheProbeAnswers)
{
    useReadCache();
    // The cache's delay runs on the world's clock, so a read finishes only when the test advances
    // it and the states in between can be checked.
    world.readCache->clock = world.clock.get();
    // The load makes two cache reads in a row, the snapshot and then the probe, so it takes two
    // advances of one second to finish.
    world.readCache->readDelay = 1s;
    world.client->pages.push_back({{chatMessage(world.peer, QStringLiteral("m1"), 1),
                                    chatMessage(world.peer, QStringLiteral("m2"), 2)},
                                   QStringLiteral("cur-1")});
    ConversationPageState &page = world.openPeer();
    QList<bool> scrolls;
    QObject::connect(&page, &ConversationPageState::scrollToEnd,
                     [&scrolls](bool onOpen) { scrolls.append(onOpen); });

    // The empty snapshot answers; the IM service's page comes at once.
    world.advance(1s);
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return page.messages().size() == 2;
    }));
    // The probe below m1 only decides the history header; the rows do not wait for it.
    EXPECT_TRUE(page.loading());
    EXPECT_EQ(scrolls, QList<bool>{true});

    world.advance(1s);
    ASSERT_TRUE(world.settle(page));
    // Nothing older is stored below m1, but the IM service gave the cursor cur-1, so more can be
    // asked for.
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::more);
    EXPECT_EQ(scrolls, QList<bool>{true}) << "one jump to the end per open";
}

TEST_F(ConversationPageLoadTest,
       OlderHistoryComesFromTheCacheThenTheImServiceAndStopsOnARepeatedCursor)
{
    // Four steps follow: open, a page from the IM service, a page that repeats its cursor, and a
    // last page without one. The header must move from more to retry to hidden.
    useReadCache();
    world.readCache->stored = {chatMessage(world.peer, QStringLiteral("c1"), 1)};
    world.client->pages.push_back(
        {{chatMessage(world.peer, QStringLiteral("m5"), 5)}, QStringLiteral("cur-1")});
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    ASSERT_EQ(idsOf(page.messages()), (QStringList{QStringLiteral("c1"), QStringLiteral("m5")}));
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::more);

    // The cache has nothing older than c1: the IM service is asked from its cursor.
    world.client->pages.push_back(
        {{chatMessage(world.peer, QStringLiteral("m0"), 0)}, QStringLiteral("cur-2")});
    runTask(page.loadOlderMessages());
    // m0 has minute 0, so it sorts ahead of c1 although it arrived last.
    EXPECT_EQ(idsOf(page.messages()),
              (QStringList{QStringLiteral("m0"), QStringLiteral("c1"), QStringLiteral("m5")}));
    QStringList historyCalls;
    for (const FakeImCall &call : std::as_const(world.fake->calls)) {
        if (call.method == QStringLiteral("loadHistoryPage"))
            historyCalls.append(call.detail);
    }
    // A call's detail is the conversation, then < and the cursor. The first has no cursor, and the
    // second uses the one that came with the first page.
    EXPECT_EQ(historyCalls,
              (QStringList{QStringLiteral("c2c:peer<"), QStringLiteral("c2c:peer<cur-1")}));

    // The request was made from cur-2 and gets cur-2 back. Following it would ask for the same
    // page for ever, so the page treats it as a failure and offers a retry.
    world.client->pages.push_back({{}, QStringLiteral("cur-2")});
    runTask(page.loadOlderMessages());
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::retry);
    EXPECT_EQ(page.messages().size(), 3);

    // Scrolling alone does not retry a failed page; the header does.
    const int asked = world.fake->count(QStringLiteral("loadHistoryPage"));
    page.onScrolledNearTop();
    drainEvents();
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), asked);

    // An answer without a cursor marks the end of the history, and the header goes away.
    world.client->pages.push_back({{}, std::nullopt});
    runTask(page.loadOlderMessages());
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::hidden);
}

// After a restart the cache lists far past the IM service's first page: once
// it has nothing older, the service is asked below the oldest listed message,
// not again for the pages the cache already showed.
TEST_F(ConversationPageLoadTest, TheImServiceContinuesBelowWhatTheCacheListed)
{
    useReadCache();
    // The ids follow the minutes, so c0 is the oldest and c129 the newest.
    for (int minute = 0; minute < 130; ++minute)
        world.readCache->stored.append(
            chatMessage(world.peer, QStringLiteral("c%1").arg(minute), minute));
    // The first page overlaps the newest cached row, and its cursor points at that row too.
    // Following that cursor would fetch again what the cache has listed.
    world.client->pages.push_back(
        {{chatMessage(world.peer, QStringLiteral("c129"), 129)}, QStringLiteral("c129")});
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    // The first view holds 100 of the 130 rows, c30 to c129; the other 30 are left for the next
    // step.
    ASSERT_EQ(page.messages().size(), 100);

    runTask(page.loadOlderMessages());
    ASSERT_EQ(page.messages().size(), 130) << "the cache's older page";
    // Queued only now, because the step before was served by the cache and took nothing from the
    // IM service.
    world.client->pages.push_back({{}, std::nullopt});
    runTask(page.loadOlderMessages());
    QStringList historyCalls;
    for (const FakeImCall &call : std::as_const(world.fake->calls)) {
        if (call.method == QStringLiteral("loadHistoryPage"))
            historyCalls.append(call.detail);
    }
    // The second request starts from c0, the oldest listed message, and not from the c129 cursor
    // of the first answer. There is no third call.
    EXPECT_EQ(historyCalls,
              (QStringList{QStringLiteral("c2c:peer<"), QStringLiteral("c2c:peer<c0")}));
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::hidden);
}

TEST_F(ConversationPageLoadTest, NewMessagesAreCountedOnlyWhenNewAndWhileAwayFromTheEnd)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    int scrolls = 0;
    // Connected after the load has settled, so the jump to the end on opening is not counted.
    QObject::connect(&page, &ConversationPageState::scrollToEnd, [&scrolls] { ++scrolls; });

    page.setNearEnd(false);
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m2"), 2)});
    // A repeat of the new m2, and then m1 from the history: both are listed already, so the count
    // stays at 1.
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m2"), 2)});
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m1"), 1)});
    // Another conversation's message is not this page's.
    world.fake->emitEvent(ImMessageReceived{
        chatMessage(ImConversationKey{ImConversationKind::c2c, QStringLiteral("other")},
                    QStringLiteral("x1"), 3)});
    drainEvents();
    EXPECT_EQ(page.newMessageCount(), 1);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(idsOf(page.messages()), (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));

    // Reaching the end clears the count and also marks the page as near its end, so m3 below
    // scrolls instead of being counted.
    page.onReachedEnd();
    EXPECT_EQ(page.newMessageCount(), 0);
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m3"), 3)});
    drainEvents();
    EXPECT_EQ(page.newMessageCount(), 0);
    EXPECT_EQ(scrolls, 1);
}

TEST_F(ConversationPageLoadTest, ARecallReplacesTheMessageAndIsRememberedForLaterCopies)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    // A reply to a message that is then recalled has to be dropped, which is checked below.
    page.setReplyTarget(page.messages().first());
    // Without a conversation, only a listed id counts.
    world.fake->emitEvent(ImMessageRecalled{QStringLiteral("zz"), std::nullopt, std::nullopt});
    // The spaces are deliberate: the id is trimmed before it is matched and remembered, so it is
    // kept as m1.
    world.fake->emitEvent(ImMessageRecalled{QStringLiteral(" m1 "), std::nullopt, std::nullopt});
    drainEvents();
    EXPECT_EQ(page.recalledIds(), QSet<QString>{QStringLiteral("m1")});
    EXPECT_EQ(page.messages().first()->visibility, ImMessageVisibility::recalled);
    EXPECT_FALSE(page.replyTarget());

    // A late copy with normal visibility must not bring the text back; the remembered id turns it
    // into a recalled one again.
    world.fake->emitEvent(ImMessageReceived{chatMessage(world.peer, QStringLiteral("m1"), 1)});
    drainEvents();
    EXPECT_EQ(page.messages().first()->visibility, ImMessageVisibility::recalled);

    // With m1 already remembered, this makes one more than the limit. The oldest id drops out, so
    // m1 is gone and the size stays at the limit.
    for (int i = 0; i < ConversationPageState::kRecalledIdLimit; ++i)
        page.confirmMessageRecalled(QStringLiteral("r%1").arg(i));
    EXPECT_EQ(page.recalledIds().size(), ConversationPageState::kRecalledIdLimit);
    EXPECT_FALSE(page.recalledIds().contains(QStringLiteral("m1")));
}

TEST_F(ConversationPageLoadTest, SigningInAsAnotherAccountEmptiesTheListAndTheEchoes)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));
    // The first callback supplies the text to send; the other two are left empty because this test
    // does not need them.
    page.setComposer({[] {
                          return ConversationComposerPayload{QStringLiteral("hello"), {}};
                      },
                      {},
                      {}});
    world.fake->hangNext(QStringLiteral("sendTrackedText"));
    // Spawned and not run to its end, because the send cannot finish while the fake holds the
    // call.
    spawn(page.send(), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.fake->count(QStringLiteral("sendTrackedText")) == 1;
    }));
    // The history's m1 and the echo of the text being sent; both must go on the switch of account.
    ASSERT_EQ(page.messages().size(), 2);

    world.container()
        .read(sessionStoreProvider.notifier())
        .setSession(accessTokenFor(QStringLiteral("77")), QStringLiteral("r77"),
                    QStringLiteral("entry_home"), QStringLiteral("77"));
    drainEvents();
    EXPECT_TRUE(page.messages().isEmpty());

    // The send of the old account ends without bringing anything back.
    world.fake->releaseHung();
    drainEvents();
    EXPECT_TRUE(page.messages().isEmpty());
    // The interrupted send must still end its sending state, or the new account would find the
    // composer busy.
    EXPECT_FALSE(page.sending());
}

TEST_F(ConversationPageLoadTest, AHistoryAnswerForAnEarlierSessionIsDropped)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    // Holds the history request open so that the session can end between the question and its
    // answer.
    world.fake->hangNext(QStringLiteral("loadMessages"));
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.fake->count(QStringLiteral("loadMessages")) == 1;
    }));
    world.container().read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    world.fake->releaseHung();
    // The load must still finish when its answer is dropped. The answer does contain m1, so an
    // empty list shows that it was discarded.
    ASSERT_TRUE(world.settle(page));
    EXPECT_TRUE(page.messages().isEmpty());
}

// The load resumes after the page has gone; it must find that out without a
// call on the destroyed page (the sanitized build checks).
TEST_F(ConversationPageLoadTest, ALoadAnsweredAfterThePageClosedEndsQuietly)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1)};
    // Stops the load at loadConversations, so it is still waiting when the page goes.
    world.fake->hangNext(QStringLiteral("loadConversations"));
    world.openPeer();
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.fake->count(QStringLiteral("loadConversations")) == 1;
    }));
    // Lets go of the page while its load is suspended; the release that follows resumes the load
    // with no page left.
    world.pages.clear();
    world.fake->releaseHung();
    drainEvents();
}

TEST_F(ConversationPageLoadTest, BackGoesToMessagesForAGroupOpenedFromThereElsePops)
{
    // An empty target means a plain pop. A group opened from messages returns there even if it
    // could pop, a private chat ignores return_to while it can pop, and a page that cannot pop
    // falls back to messages.
    struct Case
    {
        const char *location;
        const char *kind;
        bool canPop;
        std::optional<QString> target;
    } cases[] = {
        {"/conversations/group/g?chat_group_id=7&return_to=messages", "group", true,
         QStringLiteral("/messages")},
        {"/conversations/group/g?chat_group_id=7", "group", true, std::nullopt},
        {"/conversations/c2c/p?return_to=messages", "c2c", true, std::nullopt},
        {"/conversations/c2c/p", "c2c", false, QStringLiteral("/messages")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        const ConversationPageArgs args = ConversationPageArgs::fromRoute(
            QString::fromLatin1(c.kind), QStringLiteral("g"), QString::fromLatin1(c.location));
        ConversationPageState &page = world.open(args);
        // Read without settling the page, since the target must be known before anything has
        // loaded.
        EXPECT_EQ(page.returnTarget(c.canPop), c.target);
    }
}

} // namespace

namespace {

TEST_F(ConversationPageLoadTest, AnOlderPageThatArrivesAfterTheSendHistoryWasClearedIsDropped)
{
    useReadCache();
    world.client->pages.push_back(
        {{chatMessage(world.peer, QStringLiteral("m5"), 5)}, QStringLiteral("cur-1")});
    ConversationPageState &page = world.openPeer();
    ASSERT_TRUE(world.settle(page));

    world.client->pages.push_back(
        {{chatMessage(world.peer, QStringLiteral("m0"), 0)}, QStringLiteral("cur-2")});
    // Armed after the opening load, so the hang catches the request for the older page.
    world.fake->hangNext(QStringLiteral("loadHistoryPage"));
    spawn(page.loadOlderMessages(), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        // Two calls: the one made on opening and the older page now being held.
        return world.fake->count(QStringLiteral("loadHistoryPage")) == 2;
    }));
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::loading);
    // Clearing while the request is out makes its answer outdated, so m0 must not be added when it
    // arrives. The listed m5 is not part of what is cleared.
    page.clearLocalSendHistory();
    world.fake->releaseHung();
    drainEvents();
    EXPECT_EQ(idsOf(page.messages()), QStringList{QStringLiteral("m5")});
    // The header must leave its loading state although the answer was dropped, so that the older
    // page can be asked for again.
    EXPECT_EQ(page.historyHeader(), ConversationHistoryHeader::more);
}

} // namespace
