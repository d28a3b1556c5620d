// The guard lifecycle as the module root joins it to the conversation list:
// for a signed-in account on the main shell it synchronises the guards over
// the REST client on start and on every return to the foreground, with the
// snapshot kept between runs.

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client_provider.h"
#include "app/main/conversation_list_wiring.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/im/guards/c2c_guard_lifecycle.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "engine/app_lifecycle.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kGuards = QStringLiteral("/api/v1/me/c2c-conversation-guards");

// Builds one page of the feed as the server would send it. Ids are given in ascending order, so
// the last one serves as the cursor for the next page.
json guardPage(json ids, bool hasMore)
{
    // Starts as an explicit array so that a page without ids still carries "items": [] and not
    // null. A call with {} passes a null json, which loops zero times here.
    json items = json::array();
    for (const auto &id : ids)
        items.push_back({{"id", id},
                         {"peer_user_id", 9},
                         {"peer_im_user_id", "u9"},
                         {"relation_epoch", 1},
                         {"event_type", "terminated"},
                         {"not_before", "2024-05-01T00:00:00Z"},
                         {"created_at", "2024-05-01T00:00:00Z"}});
    json data{{"items", items}, {"has_more", hasMore}};
    // An empty page has no last id, so it leaves the cursor out. For {3, 5} the cursor is 5.
    if (!ids.empty())
        data["next_after_id"] = ids.back();
    return data;
}

// SetUp only queues overrides on the world; each test reads the container afterwards, so it can
// still change the world's starting session first.
class C2cGuardFeedTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    FakeRestServer server{world.clock};
    FakeSession session{tokensOf("t", "r")};

    void SetUp() override
    {
        world.engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed);
        // The factory runs when the client is read, and captures the fixture for the server's
        // address and the world's clock. Requests therefore go through the real client stack to
        // the loopback server.
        world.extra.push_back(networkClientProvider.overrideWith([this](Ref &) {
            AppClientOptions options;
            options.clock = world.clock;
            options.baseUrl = server.baseUrl();
            return std::make_shared<NetworkClient>(
                HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options),
                nullptr);
        }));
        for (Override &o : conversationListWiring())
            world.extra.push_back(std::move(o));
    }

    // Lists the cursor of each guard request in the order received, so its size is also the number
    // of requests made.
    QStringList afterIds() const
    {
        QStringList out;
        for (const auto &request : server.requestsTo("GET", kGuards))
            out.append(request.query.queryItemValue(QStringLiteral("after_id")));
        return out;
    }
};

TEST_F(C2cGuardFeedTest, SynchronisesOnStartAndReconcilesFromTheStartOnEveryReturn)
{
    // The list's first load reads the feed to its end; the lifecycle then
    // reconciles from the start.
    server.enqueue("GET", kGuards, FakeReply::envelope(guardPage({3, 5}, true)));
    server.enqueue("GET", kGuards, FakeReply::envelope(guardPage({8}, false)));
    // The standing reply serves what comes after the two queued pages: ids 3 and 5 lead to a
    // request after 5, id 8 ends that read, and the reconcile from 0 gets this empty page.
    server.on("GET", kGuards, FakeReply::envelope(guardPage({}, false)));
    const auto lifecycle = world.container().read(c2cGuardLifecycleProvider);
    runTask(lifecycle->trigger());
    EXPECT_EQ(afterIds(),
              (QStringList{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0")}));
    EXPECT_TRUE(world.container().read(c2cGuardSyncReadyProvider));
    // Guards 3, 5 and 8 all name the same peer, so the set holds one entry.
    EXPECT_EQ(world.container().read(c2cTerminatedPeersProvider),
              QSet<QString>{QStringLiteral("u9")});
    // The empty reconcile page brings no cursor and must not move the stored one back from 8.
    EXPECT_EQ(world.container().read(c2cGuardSnapshotProvider).afterId, 8);

    AppLifecycle *app = world.engine.host().lifecycle();
    // The app is already resumed, so it has to leave the foreground before a return can count as
    // one.
    app->moveTo(AppLifecycleState::Hidden);
    app->moveTo(AppLifecycleState::Resumed);
    ASSERT_TRUE(lifecycle->isRunning());
    // The return has already started a run. Triggering now waits for that run and adds no second
    // one: the requests go from 3 to 4, not 5.
    runTask(lifecycle->trigger());
    EXPECT_EQ(afterIds().size(), 4);
    EXPECT_EQ(afterIds().last(), QStringLiteral("0"));
}

TEST_F(C2cGuardFeedTest, AMalformedPageIsCountedAndTheNextReturnTriesAgain)
{
    json bad = guardPage({3}, false);
    // One unknown event type is enough to reject the page, though its other fields are well
    // formed.
    bad["items"][0]["event_type"] = "blocked";
    server.on("GET", kGuards, FakeReply::envelope(bad));
    const auto lifecycle = world.container().read(c2cGuardLifecycleProvider);
    runTask(lifecycle->trigger());
    EXPECT_TRUE(world.engine.logMessages(QStringLiteral("im.c2c_guard"))
                    .contains(QStringLiteral(R"({"event":"syncFailed","count":1})")));
    EXPECT_FALSE(world.container().read(c2cGuardSyncReadyProvider));

    server.on("GET", kGuards, FakeReply::envelope(guardPage({3}, false)));
    runTask(lifecycle->trigger());
    EXPECT_TRUE(world.container().read(c2cGuardSyncReadyProvider));
}

TEST_F(C2cGuardFeedTest, NothingRunsBeforeTheProfileIsComplete)
{
    // Has to be set before the container is first read, because the session starts from it.
    world.initial = signedInAs(QStringLiteral("42"), QStringLiteral("complete_profile"));
    const auto lifecycle = world.container().read(c2cGuardLifecycleProvider);
    runTask(lifecycle->trigger());
    // Lets queued work run first, so that a late request would show up in the check.
    drainEvents();
    EXPECT_TRUE(afterIds().isEmpty());
}

} // namespace
