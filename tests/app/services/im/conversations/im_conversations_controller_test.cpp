// The account's conversation list on the fake IM client, a loopback service
// and the virtual clock: what it hides, how events change it, and that work
// of an earlier session changes nothing.

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client_provider.h"
#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/services/offline/conversation_snapshot_codec.h"
#include "app/services/offline/display_cache_names.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/conversation_pins.h"
#include "engine/app_lifecycle.h"
#include "framework/time/iso_date_time.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/thrown_by.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The fixture answers this route with an empty page in SetUp(), and a test that needs another
// answer registers the route again, so both must use this one constant.
const QString kGuards = QStringLiteral("/api/v1/me/c2c-conversation-guards");
const QString kMine = QStringLiteral("/api/v1/me/chat-groups");

// The text must be a valid ISO time, because the parse result is dereferenced without a check; it
// is meant for literals written in the tests.
QDateTime at(const char *text)
{
    return *IsoDateTime::parse(QString::fromLatin1(text));
}

// One time fills updatedAt, lastMessageAt and orderedAt alike, so a single literal decides how
// recent a row is in whichever field the controller compares. The target doubles as the title, and
// the key's value reads like "group:g1" or "c2c:u1", which is the form the expectations use.
ImConversation conversation(ImConversationKind kind, const char *target, const char *time,
                            const char *preview = "hi")
{
    ImConversation c;
    c.key = ImConversationKey{kind, QString::fromLatin1(target)};
    c.title = QString::fromLatin1(target);
    c.lastMessagePreview = QString::fromLatin1(preview);
    c.updatedAt = at(time);
    c.lastMessageAt = at(time);
    c.orderedAt = at(time);
    return c;
}

// The default time is an hour later than that of groupChat(), 10:00 against 09:00, so with
// defaults u1 is the newer row and the expected lists name it before g1.
ImConversation privateChat(const char *peer, const char *time = "2024-06-01T10:00:00Z")
{
    return conversation(ImConversationKind::c2c, peer, time);
}

ImConversation groupChat(const char *group, const char *time = "2024-06-01T09:00:00Z")
{
    return conversation(ImConversationKind::group, group, time);
}

// Without arguments this is a successful answer with no guards, which is different from a failed
// read: it lets the guards count as synchronised. The false has_more marks the page as the last
// one.
json guardPage(json items = json::array())
{
    return {{"items", std::move(items)}, {"has_more", false}};
}

// The numeric id names the group in the service's paths, while provider_group_id ties it to the IM
// conversation: groupJson(77, "g1") is the record behind "group:g1". Status and membership are
// both active, so the service reports the account as still joined.
json groupJson(qint64 id, const char *imGroupId)
{
    return {{"id", id},
            {"name", "Group"},
            {"status", "active"},
            {"member_count", 3},
            {"provider_group_id", imGroupId},
            {"can_enter_chat", true},
            {"membership", {{"status", "active"}, {"role", "member"}}}};
}

// Joins the fake IM client, a loopback service and a session on one virtual clock. The order of
// the members matters: the server is built from the world's clock, so the world comes first, and
// as members are destroyed in reverse, the subscription ends before the world it listens to.
class ImConversationsControllerTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    FakeRestServer server{world.clock};
    FakeSession session{tokensOf("t", "r")};
    // Taken by the first controller() call and held for the rest of the test, so the provider has
    // a listener between the separate reads a test makes.
    ProviderSubscription listening;

    void SetUp() override
    {
        world.engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
        // The client gets the virtual clock and the loopback address, so its requests reach only
        // the fake server and its own timing follows the test. The lambda captures the fixture and
        // runs when the provider is built, not here.
        world.extra.push_back(networkClientProvider.overrideWith([this](Ref &) {
            AppClientOptions options;
            options.clock = world.clock;
            options.baseUrl = server.baseUrl();
            return std::make_shared<NetworkClient>(
                HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
                nullptr);
        }));
        server.on("GET", kGuards, FakeReply::envelope(guardPage()));
        world.client->conversations = {privateChat("u1"), groupChat("g1")};
    }

    // Listens before it reads the notifier, so the first call also starts the first load. A test
    // that must act while that load is still running calls this instead of load(), which waits for
    // the end.
    ImConversationsController &controller()
    {
        if (!listening.isActive())
            listening = world.container().listen(imConversationsProvider, [](const auto &...) {});
        return world.container().read(imConversationsProvider.notifier());
    }
    void load() { runTask(controller().initialLoadFinished()); }
    AsyncValue<QList<ImConversation>> state()
    {
        return world.container().read(imConversationsProvider);
    }
    // An empty answer can mean an empty list or no list at all, so a test that has to tell them
    // apart must look at state().
    QStringList keys()
    {
        QStringList out;
        if (const auto *list = state().valueOrNull()) {
            for (const ImConversation &c : *list)
                out.append(c.key.value());
        }
        return out;
    }
    // Gives null when there is no list or no row with that key. Tests that dereference the answer
    // directly rely on the row being there, so assert that first when a change might remove it.
    const ImConversation *row(const QString &key)
    {
        if (const auto *list = state().valueOrNull()) {
            for (const ImConversation &c : *list) {
                if (c.key.value() == key)
                    return &c;
            }
        }
        return nullptr;
    }
    // Drains after emitting, so the handlers have run when it returns and an expectation can
    // follow at once. Work that waits for a timer or a server reply may still be open; settle() is
    // for that.
    void send(const ImEvent &event)
    {
        world.client->emitEvent(event);
        drainEvents();
    }
    // True once the earliest timer falls due `delay` from now: a wait has begun.
    bool waitingFor(std::chrono::milliseconds delay) const
    {
        // The comparison is exact, so any earlier timer on the clock makes it false. Replies come
        // over loopback in real time, which is why tests poll this through waitUntil before they
        // advance the clock.
        return world.clock->nextDue() == world.clock->monotonic() + delay;
    }
    // Lets a refresh started by an event run to its end.
    void settle()
    {
        // Draining comes first so that the event's handlers have run before the explicit refresh,
        // whose end is then awaited.
        drainEvents();
        runTask(controller().refresh());
    }
};

// The IM client holds both u1 and g1 throughout, so the difference between the two expected lists
// comes from the guard read alone. After the failed one only the group is shown; a refresh with an
// empty guard page brings u1 back without any change on the IM side.
TEST_F(ImConversationsControllerTest, PrivateChatsStayHiddenUntilTheGuardsAreSynchronised)
{
    server.on("GET", kGuards, FakeReply::raw(500));
    load();
    EXPECT_EQ(keys(), QStringList{QStringLiteral("group:g1")});
    EXPECT_FALSE(world.container().read(c2cGuardSyncReadyProvider));

    server.on("GET", kGuards, FakeReply::envelope(guardPage()));
    runTask(controller().refresh());
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("c2c:u1"), QStringLiteral("group:g1")}));
    EXPECT_TRUE(world.container().read(c2cGuardSyncReadyProvider));
}

// The guard's not_before lies a month before u1's last message, 2024-05-01 against 2024-06-01, and
// the chat goes all the same: a later message does not outweigh the terminated relation.
TEST_F(ImConversationsControllerTest, AnEndedPrivateChatLeavesTheListAndTheShownList)
{
    server.on(
        "GET", kGuards,
        FakeReply::envelope(guardPage(json::array({{{"id", 3},
                                                    {"peer_user_id", 9},
                                                    {"peer_im_user_id", "u1"},
                                                    {"relation_epoch", 1},
                                                    {"event_type", "terminated"},
                                                    {"not_before", "2024-05-01T00:00:00Z"}}}))));
    load();
    EXPECT_EQ(keys(), QStringList{QStringLiteral("group:g1")});
    EXPECT_EQ(world.container().read(c2cTerminatedPeersProvider),
              QSet<QString>{QStringLiteral("u1")});
    // The row is not merely filtered out of the published list, the IM client is asked to drop it
    // as well.
    EXPECT_TRUE(world.client->methods().contains(QStringLiteral("removeConversationFromList")));
}

TEST_F(ImConversationsControllerTest, ATransientReadFailureIsReadOnceMoreAfter300Ms)
{
    // Only one failure is queued, so the second read finds the queue empty and answers normally.
    world.client->failNext(
        QStringLiteral("loadConversations"),
        ImClientException(QStringLiteral("busy"), 6012, ImFailureKind::transient));
    // Starts the load without waiting for it: load() here would wait on a retry timer that fires
    // only when the test advances the clock.
    controller();
    ASSERT_TRUE(waitUntil([this] { return waitingFor(300ms); }));
    EXPECT_EQ(world.client->count(QStringLiteral("loadConversations")), 1);
    // Stops one millisecond short, at 299 of 300, to show that the retry does not come early; the
    // next millisecond makes it due.
    world.advance(299ms);
    EXPECT_EQ(world.client->count(QStringLiteral("loadConversations")), 1);
    world.advance(1ms);
    load();
    EXPECT_EQ(world.client->count(QStringLiteral("loadConversations")), 2);
    EXPECT_EQ(keys().size(), 2);
}

TEST_F(ImConversationsControllerTest, ARecalledSummaryHoldsUntilANewerUpdateOrMessage)
{
    ImConversation mentioned = groupChat("g1", "2024-06-01T09:00:00Z");
    mentioned.hasUnreadMention = true;
    world.client->conversations = {mentioned};
    load();
    const ImConversationKey g1{ImConversationKind::group, QStringLiteral("g1")};
    // The recall carries the same 09:00 as the summary, so it concerns the message on show: the
    // preview is replaced and the unread mention goes with it.
    send(ImMessageRecalled{QStringLiteral("m1"), g1, at("2024-06-01T09:00:00Z")});
    ASSERT_NE(row(QStringLiteral("group:g1")), nullptr);
    EXPECT_EQ(row(QStringLiteral("group:g1"))->lastMessagePreview, QStringLiteral("消息已撤回"));
    EXPECT_FALSE(row(QStringLiteral("group:g1"))->hasUnreadMention);

    // An update no newer than the recall keeps it; a newer one releases it.
    send(ImConversationUpdated{{mentioned}});
    // The update still carries 09:00 and the preview "hi"; being equal to the recall's time, it
    // must not bring the old text back.
    EXPECT_EQ(row(QStringLiteral("group:g1"))->lastMessagePreview, QStringLiteral("消息已撤回"));
    ImConversation newer =
        conversation(ImConversationKind::group, "g1", "2024-06-01T09:05:00Z", "later");
    send(ImConversationUpdated{{newer}});
    EXPECT_EQ(row(QStringLiteral("group:g1"))->lastMessagePreview, QStringLiteral("later"));

    // A newer message releases the protection before the list is read again.
    send(ImMessageRecalled{QStringLiteral("m2"), g1, at("2024-06-01T09:05:00Z")});
    ImMessage message;
    message.conversationKey = g1;
    message.sentAt = at("2024-06-01T09:06:00Z");
    // The list is replaced before the event goes out, because the reads that follow take it from
    // here. Were the recall of 09:05 still protected, "fresh" from 09:06 would not show.
    world.client->conversations = {
        conversation(ImConversationKind::group, "g1", "2024-06-01T09:06:00Z", "fresh")};
    send(ImMessageReceived{makeImMessage(message)});
    settle();
    EXPECT_EQ(row(QStringLiteral("group:g1"))->lastMessagePreview, QStringLiteral("fresh"));
}

TEST_F(ImConversationsControllerTest, AMessageDuringAReadIsShownWhenThatReadAnswersWithoutIt)
{
    load();
    // A read is on its way; the service answers it before the message lands.
    world.client->hangNext(QStringLiteral("loadConversations"));
    // This is the second read, the first being that of load(). Waiting until the count is 2 makes
    // sure the hang has been taken by this read before another outcome is queued.
    auto running = controller().refresh();
    ASSERT_TRUE(waitUntil(
        [this] { return world.client->count(QStringLiteral("loadConversations")) == 2; }));
    // Outcomes are used in the order of the calls: the running read already holds the hang, so the
    // 10 ms delay falls to the read that the message will ask for.
    world.client->delayNext(QStringLiteral("loadConversations"), 10ms);

    const ImConversation newer =
        conversation(ImConversationKind::group, "g1", "2024-06-01T10:05:00Z", "newer");
    ImMessage message;
    message.conversationKey = newer.key;
    message.sentAt = at("2024-06-01T10:05:00Z");
    // Both events arrive while the read hangs, so the row shows "newer" from the update alone,
    // before any list read has confirmed it.
    send(ImConversationUpdated{{newer}});
    send(ImMessageReceived{makeImMessage(message)});
    EXPECT_EQ(row(QStringLiteral("group:g1"))->lastMessagePreview, QStringLiteral("newer"));

    // The earlier answer lands, then the read the message asked for.
    world.client->releaseHung();
    // The fake copies its list only after the hang ends, so this read has to finish before the
    // next line changes the list. It thus answers with the old g1, and the list must keep the
    // newer row.
    runTask(std::move(running));
    world.client->conversations = {privateChat("u1"), newer};
    world.advance(10ms);
    drainEvents();
    // Three reads: the initial load, the one that hung, and the one the message caused.
    EXPECT_EQ(world.client->count(QStringLiteral("loadConversations")), 3);
    EXPECT_EQ(row(QStringLiteral("group:g1"))->lastMessagePreview, QStringLiteral("newer"))
        << "a read answered before the message must not leave the list behind it";
}

TEST_F(ImConversationsControllerTest, ALeftGroupGoesAtOnceAndComesBackOnlyWhenJoinedAgain)
{
    load();
    // Both ids are needed: 77 goes into the service's path, and "g1" finds the conversation row to
    // take out.
    ChatGroupDetail group;
    group.id = 77;
    group.providerGroupId = QStringLiteral("g1");
    server.on("DELETE", QStringLiteral("/api/v1/chat-groups/77/membership"),
              FakeReply::envelope(json::object()));
    runTask(controller().leaveGroup(group));
    EXPECT_EQ(keys(), QStringList{QStringLiteral("c2c:u1")});
    drainEvents();

    // Still in the IM list: an update reads it again, and the service says joined.
    server.on("GET", QStringLiteral("/api/v1/chat-groups/77"),
              FakeReply::envelope(groupJson(77, "g1")));
    send(ImConversationUpdated{{groupChat("g1")}});
    settle();
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("c2c:u1"), QStringLiteral("group:g1")}));

    // The deletion the earlier removal causes is absorbed once.
    send(ImConversationsDeleted{
        {ImConversationKey{ImConversationKind::group, QStringLiteral("g1")}}});
    settle();
    EXPECT_TRUE(keys().contains(QStringLiteral("group:g1")));
    // The same event a second time is no longer absorbed, since the first one used that up. It is
    // taken as a real deletion and the row goes without a refresh.
    send(ImConversationsDeleted{
        {ImConversationKey{ImConversationKind::group, QStringLiteral("g1")}}});
    EXPECT_FALSE(keys().contains(QStringLiteral("group:g1")));
}

TEST_F(ImConversationsControllerTest, ADissolvedGroupNeverComesBack)
{
    load();
    ChatGroupDetail group;
    group.id = 77;
    group.providerGroupId = QStringLiteral("g1");
    server.on("POST", QStringLiteral("/api/v1/chat_groups/77/dissolutions"),
              FakeReply::envelope(json::object()));
    // The service would answer that the account is joined, which brings a left group back. It is
    // registered so that the zero count at the end shows that the controller does not even ask for
    // a dissolved one.
    server.on("GET", QStringLiteral("/api/v1/chat-groups/77"),
              FakeReply::envelope(groupJson(77, "g1")));
    EXPECT_TRUE(
        runTask(controller().dissolveGroup(group, QStringLiteral("tok"), QStringLiteral("k"))));
    drainEvents();
    send(ImConversationUpdated{{groupChat("g1")}});
    settle();
    EXPECT_EQ(keys(), QStringList{QStringLiteral("c2c:u1")});
    EXPECT_EQ(server.count("GET", QStringLiteral("/api/v1/chat-groups/77")), 0);
}

TEST_F(ImConversationsControllerTest,
       AGovernanceChangeThatNeverSettlesStillRefreshesAfterTwelvePolls)
{
    load();
    const QString pending = QStringLiteral("/api/v1/chat-groups/77/management-changes/pending");
    server.on(
        "GET", kMine,
        FakeReply::envelope({{"items", json::array({groupJson(77, "g1")})}, {"has_more", false}}));
    // The status stays "syncing" for every poll, so only the limit on the number of polls can end
    // the waiting.
    server.on("GET", pending, FakeReply::envelope({{"status", "syncing"}}));
    server.on("GET", QStringLiteral("/api/v1/chat-groups/77"),
              FakeReply::envelope(groupJson(77, "g1")));
    send(ImGroupGovernanceChanged{QStringLiteral("g1")});
    // In round n the nth poll has been answered and the next 1 s wait has begun. The eleventh
    // advance sends the twelfth poll, after which no further wait starts, so the loop stops at 11
    // and the group's own record is read next.
    for (int poll = 1; poll < 12; ++poll) {
        ASSERT_TRUE(waitUntil([&] { return waitingFor(1s); }));
        EXPECT_EQ(server.count("GET", pending), poll);
        world.advance(1s);
    }
    ASSERT_TRUE(waitUntil(
        [&] { return server.count("GET", QStringLiteral("/api/v1/chat-groups/77")) == 1; }));
    // Five more seconds would hold five more polls if the polling still ran; the count stays at
    // 12.
    world.advance(5s);
    EXPECT_EQ(server.count("GET", pending), 12);
    EXPECT_EQ(server.requestsTo("GET", kMine)
                  .first()
                  .query.queryItemValue(QStringLiteral("provider_group_id")),
              QStringLiteral("g1"));
}

TEST_F(ImConversationsControllerTest, ARefreshOfAnEarlierAccountPublishesNothing)
{
    load();
    world.client->hangNext(QStringLiteral("loadConversations"));
    auto refresh = controller().refresh();
    ASSERT_TRUE(waitUntil(
        [this] { return world.client->count(QStringLiteral("loadConversations")) == 2; }));
    // Changed while the read hangs, so the released read will answer with g2. Seeing g2 would
    // therefore prove that the old session's read was published.
    world.client->conversations = {privateChat("u1"), groupChat("g1"), groupChat("g2")};
    // The session ends here while the read is under way. The drain lets that change spread before
    // the answer arrives, so the answer meets a controller that has already moved on.
    world.store().clear();
    drainEvents();
    world.client->releaseHung();
    runTask(std::move(refresh));
    EXPECT_FALSE(keys().contains(QStringLiteral("group:g2")));
}

TEST_F(ImConversationsControllerTest, RemovingAConversationWithoutATargetFailsAndChangesNothing)
{
    load();
    // The target is two spaces, not an empty string, so the check must treat blank text as no
    // target. It refuses before the IM client is called, as the unchanged method list shows.
    const auto failure = thrownBy<ImClientException>(controller().removeFromList(
        ImConversationKey{ImConversationKind::c2c, QStringLiteral("  ")}));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), QStringLiteral("会话信息无效，请刷新后重试"));
    EXPECT_EQ(keys().size(), 2);
    EXPECT_FALSE(world.client->methods().contains(QStringLiteral("removeConversationFromList")));

    runTask(controller().removeFromList(
        ImConversationKey{ImConversationKind::c2c, QStringLiteral("u1")}));
    EXPECT_EQ(keys(), QStringList{QStringLiteral("group:g1")});
}

TEST_F(ImConversationsControllerTest, TheShownListAppliesPinsAndEndedPeersAtOnce)
{
    load();
    // A star marks a pinned row, so one comparison covers both order and pin. The value is
    // dereferenced, so the list must be loaded before this is called.
    auto shown = [this] {
        QStringList out;
        const auto value = world.container().read(displayedImConversationsProvider);
        for (const ImConversation &c : *value.valueOrNull())
            out.append(c.key.value() + (c.pinned ? QStringLiteral("*") : QString()));
        return out;
    };
    // No refresh follows either change, so the shown list has to follow the pins and the ended
    // peers by itself. The pin lifts g1 above u1 although its message is an hour older.
    world.container()
        .read(conversationPinsProvider.notifier())
        .offer(ImConversationKey{ImConversationKind::group, QStringLiteral("g1")}, true, 1);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("group:g1*"), QStringLiteral("c2c:u1")}));
    controller().markC2cTerminatedLocally(
        ImConversationKey{ImConversationKind::c2c, QStringLiteral("u1")});
    EXPECT_EQ(shown(), QStringList{QStringLiteral("group:g1*")});
}

// The display cache of the account, as an offline start reads it back.
class ImConversationsOfflineCopyTest : public ImConversationsControllerTest
{
protected:
    // The cache mode is added before the base SetUp() runs, so it is in place ahead of whatever
    // that method sets up.
    void SetUp() override
    {
        world.extra.push_back(
            primaryPageCacheModeProvider.overrideWithValue(DisplayCacheMode::Enabled));
        ImConversationsControllerTest::SetUp();
    }
    // Read by the display cache of a next start, over the same storage: this
    // start's cache may still answer with the copy it fetched itself.
    QStringList storedKeys()
    {
        // Gives writes that are still queued the chance to reach the storage before the second
        // cache reads it.
        drainEvents();
        ProviderContainer &c = world.container();
        const SessionState session = c.read(sessionStoreProvider);
        // Shares preferences, secure store, clock and environment scope with the running cache; a
        // different scope would look for the copy of another environment.
        const auto nextStart = PrimaryPageCache::create(
            DisplayCacheMode::Enabled,
            {c.read(preferencesProvider), c.read(secureStoreProvider), c.read(clockProvider),
             c.read(loggerProvider), DisplayCacheNames::environmentScope(AppConfig::apiBaseUrl())});
        // Tells the cache which account and session generation to read for, so it must come before
        // the read.
        nextStart->configure(session.userId, session.generation);
        const std::optional<Json> stored =
            runTask(nextStart->read(QStringLiteral("im.conversations")));
        nextStart->dispose();
        QStringList out;
        if (stored) {
            for (const ImConversation &c : decodeConversationSnapshot(*stored))
                out.append(c.key.value());
        }
        return out;
    }
};

TEST_F(ImConversationsOfflineCopyTest, TheListIsCopiedOnlyWhileTheImServiceIsConnected)
{
    load();
    ASSERT_TRUE(world.container().read(primaryPageCacheProvider)->isActive());
    EXPECT_EQ(storedKeys(), (QStringList{QStringLiteral("c2c:u1"), QStringLiteral("group:g1")}));

    world.client->emitState(ImConnectionState::reconnecting);
    drainEvents();
    ASSERT_NE(world.state(), ImConnectionState::connected);
    // The update reaches the screen as a third row, but the stored copy keeps its two rows while
    // the connection is down.
    send(ImConversationUpdated{{groupChat("g2", "2024-06-01T11:00:00Z")}});
    EXPECT_EQ(keys().size(), 3);
    EXPECT_EQ(storedKeys(), (QStringList{QStringLiteral("c2c:u1"), QStringLiteral("group:g1")}));

    // Connected again, the list is read again and copied with what came meanwhile.
    world.client->conversations = {privateChat("u1"), groupChat("g1"),
                                   groupChat("g2", "2024-06-01T11:00:00Z")};
    // Counted before the state changes, so the wait below is satisfied only by a read that starts
    // after reconnecting.
    const int loadsBefore = world.client->count(QStringLiteral("loadConversations"));
    world.client->emitState(ImConnectionState::connected);
    // The reload after reconnecting ends before the next update arrives.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return world.client->count(QStringLiteral("loadConversations")) > loadsBefore &&
               !world.container().read(imConversationsProvider).isLoading();
    }));
    // The IM client's own list does not hold g3, so the fourth row comes from this event alone,
    // and the copy must include it in the same order as on screen.
    send(ImConversationUpdated{{groupChat("g3", "2024-06-01T12:00:00Z")}});
    EXPECT_EQ(keys().size(), 4);
    EXPECT_EQ(storedKeys(), keys());
}

TEST_F(ImConversationsOfflineCopyTest, NothingIsCopiedWhileTheSavedCopyIsOnScreen)
{
    load();
    const QStringList saved = storedKeys();
    ASSERT_EQ(saved.size(), 2);

    // A rebuild past the copy's freshness shows it and reads again behind it.
    world.advance(31s);
    // Queued before the rebuild so that the read behind the saved copy is held, which keeps that
    // copy on screen while the test looks.
    world.client->hangNext(QStringLiteral("loadConversations"));
    world.container().invalidate(imConversationsProvider);
    ASSERT_TRUE(waitUntil(
        [this] { return world.client->count(QStringLiteral("loadConversations")) == 2; }));
    // Confirms that the screen really shows the saved copy; without this the unchanged storage
    // below would prove nothing about that state.
    ASSERT_TRUE(world.container()
                    .read(primaryPageCacheProvider)
                    ->staleSections()
                    .contains(QStringLiteral("messages")));

    send(ImConversationUpdated{{groupChat("g2", "2024-06-01T11:00:00Z")}});
    EXPECT_TRUE(keys().contains(QStringLiteral("group:g2")));
    EXPECT_EQ(storedKeys(), saved);
    // Lets the held read finish, so that it is not left waiting when the fixture is torn down.
    world.client->releaseHung();
    drainEvents();
}

} // namespace
