/*
 * Runs the consent retry service in a provider container wired to a fake server, a virtual clock
 * and in-memory session storage. Preferences and replies have to be set up first, because the
 * first call to container() also starts the first upload pass. The tests then follow requests and
 * per-account markers through timer ticks, a return to the foreground and a change of account.
 */
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/legal/legal_consent_retry.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "legal_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The basic proof is posted to the first path, while the cached bootstrap events in the last test
// go to the second.
const QString basePath = QStringLiteral("/api/v2/me/legal-consents");
const QString updatePath = QStringLiteral("/api/v2/me/legal-update-consents");

// A consent event as remote legal caches keep them.
OrderedJson consentEvent(const LegalReleaseFixture &release, const QString &eventId,
                         const QString &scope, std::optional<QString> account = std::nullopt)
{
    OrderedJson documents = OrderedJson::array();
    for (const auto &doc : release.documents)
        documents.push_back({{"type", toStdString(doc.type)},
                             {"revision", toStdString(doc.revision)},
                             {"sha256", toStdString(doc.sha256())}});
    OrderedJson event = {{"legal_proof",
                          {{"event_id", toStdString(eventId)},
                           {"release_id", toStdString(release.legalReleaseId)},
                           {"environment", "prod"},
                           {"accepted", true},
                           {"documents", documents}}},
                         {"scope", toStdString(scope)},
                         {"accepted_at", "2025-12-01T00:00:00.000Z"}};
    // Without an account the key is left out, which is how an event looks before an account has
    // claimed it.
    if (account)
        event["account_id"] = toStdString(*account);
    return event;
}

QString cacheWith(std::initializer_list<OrderedJson> events)
{
    // One event gives {"_events":[{...}]}, serialized to text because the preference holds a
    // string.
    OrderedJson cache = {{"_events", OrderedJson::array()}};
    for (const auto &e : events)
        cache["_events"].push_back(e);
    return QString::fromUtf8(toJsonBytes(cache));
}

class LegalConsentRetryTest : public ::testing::Test
{
protected:
    LegalConsentRetryTest()
    {
        // Accepting is the default for both paths. A test that wants another answer replaces it
        // before calling container(), since the first request follows from that call.
        server.on("POST", basePath, FakeReply::envelope({{"accepted", true}}));
        server.on("POST", updatePath, FakeReply::envelope({{"accepted", true}}));
    }

    ProviderContainer &container()
    {
        // Built on first use so that a test can still seed preferences and replies. Later calls
        // return the same container, so its state lasts for the whole test.
        if (!m_container) {
            world.load();
            world.accept();
            m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
                engineMessengerProvider.overrideWithValue(world.engine.messenger()),
                platformLogProvider.overrideWithValue(world.engine.host().log()),
                clockProvider.overrideWithValue(std::shared_ptr<Clock>(world.clock)),
                appLifecycleProvider.overrideWithValue(&lifecycle),
                apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                legalRuntimeProvider.overrideWithValue(world.runtime()),
                sessionPersistenceProvider.overrideWithValue(std::shared_ptr<SessionPersistence>(
                    std::make_shared<MemorySessionPersistence>())),
                initialAuthTokensProvider.overrideWithValue(initial),
            });
            // Listening creates the service at once, and keeping the subscription in a member
            // keeps the provider listened to until the fixture is destroyed. The callback is empty
            // because only the creation matters.
            m_retry = m_container->listen(
                legalConsentRetryProvider, [](const auto &) {}, Fire::Immediately);
        }
        return *m_container;
    }
    std::shared_ptr<LegalConsentRetryService> service()
    {
        // Read afresh each time, because a change of account replaces the service instance.
        return container().read(legalConsentRetryProvider);
    }
    void signIn(const QString &user)
    {
        // Tokens derive from the user, so "bob" gets a-bob and r-bob. Going through the store's
        // notifier is what lets the dependent providers react.
        container()
            .read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a-") + user, QStringLiteral("r-") + user,
                        QStringLiteral("entry_home"), user);
    }
    bool marked(const QString &key)
    {
        return world.engine.preferences().value(key) == QVariant(true);
    }
    QString baseMarker(const QString &user)
    {
        return QStringLiteral("legal_uploaded_prod_") + user + QLatin1Char('_') +
               toQString(world.runtime()->proof()["event_id"].get<std::string>()) +
               QStringLiteral("_base");
    }
    // Waits until no pass runs any more.
    void settle()
    {
        // The provider is read again on each poll, so a service replaced meanwhile is not waited
        // for by mistake. No service at all counts as settled.
        waitUntil([this] {
            auto s = container().read(legalConsentRetryProvider);
            return !s || !s->isRunning();
        });
    }

    // Members are destroyed in reverse order: the subscription goes first, then the container, and
    // only then the lifecycle, server and world that the container was given.
    LegalTestWorld world;
    FakeRestServer server;
    AppLifecycle lifecycle;
    std::optional<AuthTokenSnapshot> initial =
        AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("entry_home"),
                          QStringLiteral("alice")};
    std::unique_ptr<ProviderContainer> m_container;
    ProviderSubscription m_retry;
};

} // namespace

TEST_F(LegalConsentRetryTest, UploadsTheBasicProofThenEveryEventOnce)
{
    const LegalReleaseFixture older = LegalReleaseFixture().withNewDocuments("old");
    const QString remoteId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QString historicalId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    // One event sits in the cache of the current release and the other under the key of an older
    // one. The expected order is basic proof, current cache, older cache.
    world.engine.preferences().seed(world.cacheKey(),
                                    cacheWith({consentEvent(older, remoteId, "contact_match")}));
    world.engine.preferences().seed(
        QStringLiteral("remote_legal_prod_sorvane-macos-0.9_macos"),
        cacheWith({consentEvent(older, historicalId, "diagnostic_feedback")}));

    container();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 3; }));
    // Reaching three requests does not mean the last reply has been handled, so the pass must end
    // before markers are checked.
    settle();
    EXPECT_EQ(server.requests()[0].path, basePath);
    EXPECT_EQ(server.requests()[0].jsonBody(), nlohmann::json(world.runtime()->proof()));
    EXPECT_EQ(server.requests()[1].jsonBody()["legal_proof"]["event_id"], toStdString(remoteId));
    EXPECT_EQ(server.requests()[1].jsonBody()["scope"], "contact_match");
    EXPECT_EQ(server.requests()[2].jsonBody()["legal_proof"]["event_id"],
              toStdString(historicalId));
    EXPECT_TRUE(marked(baseMarker("alice")));
    EXPECT_TRUE(marked("legal_uploaded_prod_alice_" + remoteId + "_contact_match"));
    EXPECT_TRUE(marked("legal_uploaded_prod_alice_" + historicalId + "_diagnostic_feedback"));
    EXPECT_TRUE(world.engine.preferences()
                    .value("remote_legal_prod_sorvane-macos-0.9_macos")
                    ->toString()
                    .contains(QLatin1String("\"account_id\":\"alice\"")))
        << "the older release's event now belongs to alice";

    // Every marker set: a pass sends nothing.
    runTask(service()->sync());
    // The direct sync above and this timer tick are two separate triggers, and neither may raise
    // the count beyond 3.
    advanceClock(*world.clock, 5min);
    settle();
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(LegalConsentRetryTest, RetriesEveryFiveMinutesAndOnReturnToTheForeground)
{
    server.on("POST", basePath, FakeReply::envelope(nullptr, 1, "稍后再试", 503));
    container();
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", basePath) == 1; }));
    settle();
    EXPECT_FALSE(marked(baseMarker("alice")));

    // Stops one millisecond short of the interval, where the count must still be 1. The single
    // millisecond added below completes the five minutes and brings the second request.
    advanceClock(*world.clock, 5min - 1ms);
    settle();
    EXPECT_EQ(server.count("POST", basePath), 1);
    advanceClock(*world.clock, 1ms);
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", basePath) == 2; }));
    settle();

    // The clock stands still from here, so the third request can only come from the move to the
    // foreground. The total of 3 is start, tick and resume.
    server.on("POST", basePath, FakeReply::envelope({{"accepted", true}}));
    lifecycle.moveTo(AppLifecycleState::Resumed);
    ASSERT_TRUE(waitUntil([&] { return marked(baseMarker("alice")); }));
    EXPECT_EQ(server.count("POST", basePath), 3);
}

TEST_F(LegalConsentRetryTest, ARejectedConsentIsNotRemembered)
{
    server.on("POST", basePath, FakeReply::envelope({{"accepted", false}}));
    container();
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", basePath) == 1; }));
    // Without waiting for the pass to end, a missing marker could just mean that the reply was
    // still being handled.
    settle();
    EXPECT_FALSE(marked(baseMarker("alice")));
}

TEST_F(LegalConsentRetryTest, AnotherAccountCancelsThePassAndUploadsItsOwn)
{
    // A held reply keeps alice's upload in flight while the account changes.
    server.on("POST", basePath, FakeReply::held());
    container();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // Holding the pointer keeps the old service alive, so the comparison below cannot be fooled by
    // a new object at the same address.
    const auto alice = service();

    // Applies to later requests only; alice's stays held until release() answers it.
    server.on("POST", basePath, FakeReply::envelope({{"accepted", true}}));
    signIn(QStringLiteral("bob"));
    EXPECT_NE(service(), alice);
    EXPECT_EQ(service()->userId(), QStringLiteral("bob"));
    ASSERT_TRUE(waitUntil([&] { return marked(baseMarker("bob")); }));
    // Alice's answer, arriving late, marks nothing.
    server.release(FakeReply::envelope({{"accepted", true}}));
    settle();
    EXPECT_FALSE(marked(baseMarker("alice")));
}

TEST_F(LegalConsentRetryTest, AnOlderReleasesEventBelongsToTheFirstAccountOnly)
{
    const LegalReleaseFixture older = LegalReleaseFixture().withNewDocuments("old");
    const QString key = QStringLiteral("remote_legal_prod_sorvane-macos-0.9_macos");
    // Of the four events seeded below only the first may be uploaded. This one differs in having
    // an upper-case event id.
    OrderedJson upper = consentEvent(older, "0F8FAD5B-D9CB-469F-A165-70867728950E", "bootstrap");
    LegalReleaseFixture three = older;
    // Adds a copy of the first document under another type, so this event lists one document more
    // than the release it is based on.
    three.documents.append(older.documents[0]);
    three.documents.last().type = "children_policy";
    OrderedJson refused = consentEvent(older, "6fa459ea-ee8a-4ca4-894e-db77e160355e", "bootstrap");
    // The event is well formed apart from its proof saying the documents were not accepted.
    refused["legal_proof"]["accepted"] = false;
    world.engine.preferences().seed(
        key,
        cacheWith({consentEvent(older, "16fd2706-8baf-433b-82eb-8c7fada847da", "bootstrap"), upper,
                   consentEvent(three, "886313e1-3b8a-4372-9b90-0c9aee199e5d", "bootstrap"),
                   refused}));
    container();
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", updatePath) == 1; }));
    settle();
    EXPECT_EQ(server.requestsTo("POST", updatePath)[0].jsonBody()["legal_proof"]["event_id"],
              "16fd2706-8baf-433b-82eb-8c7fada847da");

    // The first pass tied the event to alice, so bob's pass must send his own basic proof and
    // nothing from this cache.
    signIn(QStringLiteral("bob"));
    ASSERT_TRUE(waitUntil([&] { return marked(baseMarker("bob")); }));
    // His basic marker can appear before the cached events are looked at, so the count is only
    // meaningful once the pass has ended.
    settle();
    EXPECT_EQ(server.count("POST", updatePath), 1) << "bob gets none of alice's events";
}
