/*
 * Checks how long the IM session repository lives as the signed-in session changes, using the
 * app's providers and a loopback server. A token change for the same user keeps the repository and
 * its cache, while a change of user yields a new repository and cancels work on the old one.
 * Request counts on the server tell a cached answer from a fetched one.
 */
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/im_session_repository_provider.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kPath = QStringLiteral("/api/v1/im/session");

// The app's providers against a loopback server, signed in as user 42.
struct World
{
    World()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(
                         AuthTokenSnapshot{QStringLiteral("t1"), QStringLiteral("r1"),
                                           QStringLiteral("entry_home"), QStringLiteral("42")})})
    {
        // One hour ahead on the virtual clock, which the tests do not advance, so a cached session
        // does not expire during them.
        const QDateTime expiry = clock->nowUtc().addSecs(3600);
        server.on("POST", kPath,
                  FakeReply::envelope({{"sdk_app_id", 7},
                                       {"im_user_id", "u42"},
                                       {"user_sig", "sig"},
                                       {"expires_at", expiry.toString(Qt::ISODate).toStdString()},
                                       {"account_status", "active"}}));
    }

    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }
    std::shared_ptr<ImSessionRepository> repository()
    {
        return container.read(imSessionRepositoryProvider);
    }

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    // Must stay last: its overrides read the engine, clock and server, which are initialised in
    // declaration order, and it is destroyed before them.
    ProviderContainer container;
};

TEST(ImSessionRepositoryProvider, ATokenRotationKeepsTheRepositoryAndItsCache)
{
    World w;
    const auto repository = w.repository();
    runTask(repository->createSession(ImSessionRefresh::allowCached));
    // Both tokens change but the user stays 42, which is what makes this a rotation and not a new
    // session.
    w.session().setSession(QStringLiteral("t2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                           QStringLiteral("42"));
    EXPECT_EQ(w.repository(), repository);
    runTask(w.repository()->createSession(ImSessionRefresh::allowCached));
    // The second createSession was served from the cache, so the server saw only the first.
    EXPECT_EQ(w.server.count("POST", kPath), 1);
}

TEST(ImSessionRepositoryProvider, ANewSessionGenerationEndsTheOldRepository)
{
    World w;
    const auto old = w.repository();
    runTask(old->createSession(ImSessionRefresh::allowCached));
    w.server.enqueue("POST", kPath, FakeReply::held());
    // `force` passes over the session cached just above, so a request really goes out and meets
    // the held reply.
    TaskProbe<ImSession> inFlight(old->createSession(ImSessionRefresh::force));
    // The request must have reached the server before the user changes; otherwise the test would
    // not cover an answer that arrives late.
    ASSERT_TRUE(waitUntil([&] { return w.server.heldCount() == 1; }));

    w.session().setSession(QStringLiteral("t9"), QStringLiteral("r9"), QStringLiteral("entry_home"),
                           QStringLiteral("43"));
    const auto fresh = w.repository();
    EXPECT_NE(fresh, old);

    // The late reply lacks most session fields, yet the expected result is the cancellation and
    // not an error about its contents.
    w.server.release(FakeReply::envelope({{"account_status", "active"}}));
    ASSERT_TRUE(waitUntil([&] { return inFlight.done(); }));
    try {
        inFlight.value();
        FAIL() << "the old account's answer was taken";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(e.message(), QStringLiteral("聊天登录会话已变更"));
    }
    // The old repository had cached a session in its first call, but even `allowCached` must now
    // be refused.
    EXPECT_EQ(failureOf<ApiException>(old->createSession(ImSessionRefresh::allowCached)).type(),
              ApiExceptionType::cancelled);

    runTask(fresh->createSession(ImSessionRefresh::allowCached));
    // The three requests are the first fetch, the forced one and the fresh repository's own; the
    // refused call on the old repository sent none.
    EXPECT_EQ(w.server.count("POST", kPath), 3) << "nothing cached survives into the new session";
}

} // namespace
