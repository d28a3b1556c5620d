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
    ProviderSubscription listening;

    void connect()
    {
        world.controller();
        world.advance(0ms);
        ASSERT_EQ(world.state(), ImConnectionState::connected);
    }
    void listen(const QString &peer = QStringLiteral("u7"))
    {
        listening = world.container().listen(
            imPeerPresenceProvider(peer),
            [this](const AsyncValue<ImUserPresence> &value) {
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
    for (int i = 0; i < 3; ++i)
        world.client->presence->script(
            QStringLiteral("query"),
            {0ms, false, std::make_exception_ptr(ImPresenceException(6012))});
    listen();
    world.advance(1min);
    QList<qint64> queries;
    for (const auto &call : world.client->presence->calls)
        if (call.method == QLatin1String("query"))
            queries.append(call.at.count());
    // 300 ms lane spacing before each try.
    EXPECT_EQ(queries, (QList<qint64>{300, 2600, 12900}));
    EXPECT_EQ(seen, (QList<ImUserPresence>{ImUserPresence::unknown, ImUserPresence::unknown,
                                           ImUserPresence::unknown}));
    const QStringList log = world.engine.logMessages(QStringLiteral("im.presence"));
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.first(),
              QStringLiteral("User presence synchronization failed: operation=query, code=6012"));
}

TEST_F(ImPeerPresenceTest, AnUnsubscribeLeftWhileDisconnectedWaitsOrIsDroppedForAnotherUser)
{
    connect();
    listen();
    world.advance(1s);
    world.client->emitState(ImConnectionState::disconnected);
    EXPECT_NE(world.state(), ImConnectionState::connected);
    world.advance(1s);
    EXPECT_FALSE(presenceCalls().last().startsWith(QStringLiteral("unsubscribe")));

    // Another user signs in: the old subscription is nothing to undo.
    world.store().setSession(accessTokenFor(QStringLiteral("43")), QStringLiteral("r43"),
                             QStringLiteral("entry_home"), QStringLiteral("43"));
    world.advance(1s);
    ASSERT_EQ(world.state(), ImConnectionState::connected);
    listen(QStringLiteral("u9"));
    world.advance(1s);
    for (const QString &call : presenceCalls())
        EXPECT_FALSE(call.startsWith(QStringLiteral("unsubscribe"))) << call.toStdString();
}

} // namespace
