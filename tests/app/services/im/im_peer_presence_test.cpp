/*
 * Drives the peer presence provider against the fake client's presence transport on virtual time.
 * Each test connects the world, listens for a peer and moves the clock; the fake's call log then
 * shows which requests went out and when, while `seen` shows what a listener was told. The second
 * fixture starts from a subscription closed during a disconnection, and checks what becomes of the
 * pending unsubscription on reconnecting or on a change of account.
 */
#include "app/services/im/app_foreground_state.h"
#include "app/services/im/im_peer_presence_provider.h"
#include "im_test_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// A connected world whose presence transport is the fake client's.
class ImPeerPresenceTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    QList<ImUserPresence> seen;
    // Declared after `world` and `seen`, so it is destroyed before the container it listens on and
    // the list its callback appends to.
    ProviderSubscription listening;

    void connect()
    {
        world.controller();
        // Lets the login finish without moving the clock, so the call times expected in the tests
        // count from 0.
        world.advance(0ms);
        // A failed ASSERT here returns from this helper only; a test body that called it would
        // carry on.
        ASSERT_EQ(world.state(), ImConnectionState::connected);
    }
    void listen(const QString &peer = QStringLiteral("u7"))
    {
        listening = world.container().listen(
            imPeerPresenceProvider(peer),
            [this](const AsyncValue<ImUserPresence> &value) {
                // States without a value, such as loading, are skipped, so `seen` holds just the
                // presences shown.
                if (value.hasValue())
                    seen.append(value.value());
            },
            Fire::Immediately);
    }
    QStringList presenceCalls() const
    {
        QStringList out;
        for (const auto &call : world.client->presence->calls)
            out.append(call.method + QLatin1Char('@') + QString::number(call.at.count()));
        return out;
    }
};

TEST_F(ImPeerPresenceTest, SubscribesThenQueriesThroughTheLane)
{
    connect();
    world.client->presence->presence = ImUserPresence::offline;
    listen();
    world.advance(1s);
    // Both calls carry the same time: the lane's 300 ms wait comes once, before the subscribe, and
    // the query follows directly.
    EXPECT_EQ(presenceCalls(),
              (QStringList{QStringLiteral("subscribe@300"), QStringLiteral("query@300")}));
    EXPECT_EQ(seen, QList<ImUserPresence>{ImUserPresence::offline});

    world.client->presence->push({{QStringLiteral("u7"), ImUserPresence::online},
                                  {QStringLiteral("u8"), ImUserPresence::offline}});
    world.advance(0ms);
    EXPECT_EQ(seen.last(), ImUserPresence::online);

    // Closing the screen unsubscribes, 300 ms after the last call.
    listening.close();
    world.advance(1s);
    EXPECT_EQ(presenceCalls().last(), QStringLiteral("unsubscribe@1300"));
}

TEST_F(ImPeerPresenceTest, InTheBackgroundItIsUnknownWithoutAnyCall)
{
    connect();
    // Must come before listen(), so that the provider already finds the app hidden when it starts;
    // the transport is then not even opened.
    world.engine.host().lifecycle()->moveTo(AppLifecycleState::Hidden);
    listen();
    world.advance(1s);
    EXPECT_EQ(seen, QList<ImUserPresence>{ImUserPresence::unknown});
    EXPECT_TRUE(world.client->presence->calls.isEmpty());
    EXPECT_EQ(world.client->count(QStringLiteral("openPresenceTransport")), 0);
}

TEST_F(ImPeerPresenceTest, APushDuringTheQueryWinsOverItsAnswer)
{
    connect();
    world.client->presence->presence = ImUserPresence::offline;
    // The query leaves at 300 ms and answers offline at 1300 ms. The push arrives at 800 ms, and
    // the clock stops at 1800 ms, after the late answer, which must add nothing to `seen`.
    world.client->presence->script(QStringLiteral("query"), {1s, false, nullptr});
    listen();
    world.advance(800ms);
    world.client->presence->push({{QStringLiteral("u7"), ImUserPresence::online}});
    world.advance(1s);
    EXPECT_EQ(seen, QList<ImUserPresence>{ImUserPresence::online});
}

TEST_F(ImPeerPresenceTest, ATimeoutIsRetriedAfterTwoAndTenSecondsThenStaysUnknown)
{
    connect();
    // One failure for the first try and one for each of the two retries.
    for (int i = 0; i < 3; ++i)
        world.client->presence->script(
            QStringLiteral("query"),
            {0ms, false, std::make_exception_ptr(ImPresenceException(6012))});
    listen();
    // Runs about 47 seconds past the last expected query, so a fourth try would show up in the
    // list.
    world.advance(1min);
    QList<qint64> queries;
    for (const auto &call : world.client->presence->calls)
        if (call.method == QLatin1String("query"))
            queries.append(call.at.count());
    // 300 ms lane spacing before each try.
    EXPECT_EQ(queries, (QList<qint64>{300, 2600, 12900}));
    // Each failure shows unknown; the stream stays at that one value.
    EXPECT_EQ(seen, QList<ImUserPresence>{ImUserPresence::unknown});
    const QStringList log = world.engine.logMessages(QStringLiteral("im.presence"));
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.first(),
              QStringLiteral("User presence synchronization failed: operation=query, code=6012"));
}

// The screen of u7 closes while the connection is down: the unsubscription waits.
class ImPresenceLeftWhileDisconnectedTest : public ImPeerPresenceTest
{
protected:
    // The first second lets the subscribe and query for u7 go out. The second one, after the
    // close, is longer than the 300 ms spacing, so a count of 0 means the unsubscription is held
    // back by the connection and not just by the lane.
    void SetUp() override
    {
        connect();
        listen();
        world.advance(1s);
        world.client->emitState(ImConnectionState::disconnected);
        ASSERT_NE(world.state(), ImConnectionState::connected);
        listening.close();
        world.advance(1s);
        ASSERT_EQ(unsubscribes(), 0);
    }
    int unsubscribes() const
    {
        int count = 0;
        for (const auto &call : world.client->presence->calls)
            count += call.method == QLatin1String("unsubscribe") ? 1 : 0;
        return count;
    }
    // "method user" of the presence calls from the given one on.
    QStringList callsFrom(qsizetype first) const
    {
        QStringList out;
        const auto &calls = world.client->presence->calls;
        for (qsizetype i = first; i < calls.size(); ++i)
            out.append(calls[i].method + QLatin1Char(' ') + calls[i].detail);
        return out;
    }
};

TEST_F(ImPresenceLeftWhileDisconnectedTest, RunsBeforeTheNextPresenceCallOnceConnected)
{
    world.client->emitState(ImConnectionState::connected);
    ASSERT_EQ(world.state(), ImConnectionState::connected);
    // Counted after the reconnection, so the expected list also proves that the unsubscription had
    // not already run while the state changed.
    const qsizetype before = world.client->presence->calls.size();
    listen(QStringLiteral("u9"));
    world.advance(1s);
    EXPECT_EQ(callsFrom(before),
              (QStringList{QStringLiteral("unsubscribe u7"), QStringLiteral("subscribe u9"),
                           QStringLiteral("query u9")}));
}

TEST_F(ImPresenceLeftWhileDisconnectedTest, IsDroppedWhenAnotherUserSignsInMeanwhile)
{
    // User 43 replaces 42, so the connection logs in afresh and the subscription left behind
    // belongs to the previous account.
    world.store().setSession(accessTokenFor(QStringLiteral("43")), QStringLiteral("r43"),
                             QStringLiteral("entry_home"), QStringLiteral("43"));
    world.advance(1s);
    ASSERT_EQ(world.state(), ImConnectionState::connected);
    const qsizetype before = world.client->presence->calls.size();
    listen(QStringLiteral("u9"));
    world.advance(1s);
    EXPECT_EQ(callsFrom(before),
              (QStringList{QStringLiteral("subscribe u9"), QStringLiteral("query u9")}));
    // Counts from the start of the log, which covers the account change itself; callsFrom(before)
    // leaves that stretch out.
    EXPECT_EQ(unsubscribes(), 0);
}

} // namespace
