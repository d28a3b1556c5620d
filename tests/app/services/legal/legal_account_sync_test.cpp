/*
 * Runs the account sync done at start-up against a fake REST server and checks what it leaves
 * behind: the returned snapshot, the secure store and the uploaded marker in preferences. The
 * fixture accepts the legal documents and saves a session, then each test scripts the replies it
 * needs before calling sync. Transient failures hand the same session back unmarked, an
 * unconfirmed consent throws, and a failed refresh returns no session at all.
 */
#include "app/models/legal/legal_errors.h"
#include "app/services/legal/legal_account_sync.h"
#include "app/session/secure_session_persistence.h"
#include "legal_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString consentsPath = QStringLiteral("/api/v2/me/legal-consents");
const QString refreshPath = QStringLiteral("/api/v1/auth/token/refresh");

class LegalAccountSyncTest : public ::testing::Test
{
protected:
    LegalAccountSyncTest()
    {
        // The proof read by marker() and the tests carries the event id of an acceptance, so
        // loading and accepting come before any sync. Saving the tokens gives the refresh tests a
        // stored session to replace or sign out.
        world.load();
        world.accept();
        runTask(persistence->save(tokens));
    }

    std::optional<AuthTokenSnapshot> sync(std::optional<AuthTokenSnapshot> restored,
                                          QString base = QString())
    {
        // An empty base selects the fake server. The context is new on each call while the stores
        // stay, so calling twice in one test behaves like a restart.
        LegalAccountSyncContext context{world.runtime(), persistence,
                                        base.isEmpty() ? server.baseUrl() : base, world.clock,
                                        world.engine.logger()};
        return runTask(syncLegalAccount(context, QStringLiteral("orvat-1-ff"), restored));
    }
    QString marker()
    {
        // The key joins environment, user id, event id and "base", for example
        // legal_uploaded_prod_42_<event id>_base. The 42 must match the user id in tokens.
        return QStringLiteral("legal_uploaded_prod_42_") +
               toQString(world.runtime()->proof()["event_id"].get<std::string>()) +
               QStringLiteral("_base");
    }
    // An absent key also compares unequal to true, so "never uploaded" needs no separate case.
    bool marked() { return world.engine.preferences().value(marker()) == QVariant(true); }
    QString storedSession()
    {
        return world.engine.secureStore()
            .value(SecureSessionPersistence::key())
            .value_or(QString());
    }

    // Declaration order matters: the initializer of persistence uses world and server, so both
    // must be constructed before it.
    LegalTestWorld world;
    FakeRestServer server;
    AuthTokenSnapshot tokens{QStringLiteral("a1"), QStringLiteral("r1"),
                             QStringLiteral("entry_home"), QStringLiteral("42")};
    std::shared_ptr<SessionPersistence> persistence = std::make_shared<SecureSessionPersistence>(
        SecureStore(world.engine.messenger()), QStringLiteral("prod"), server.baseUrl());
};

} // namespace

TEST_F(LegalAccountSyncTest, UploadsTheBasicProofOncePerAccountAndEvent)
{
    EXPECT_EQ(sync(std::nullopt), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty()) << "signed out: nothing to upload";

    server.on("POST", consentsPath, FakeReply::envelope({{"accepted", true}}));
    EXPECT_EQ(sync(tokens), tokens);
    ASSERT_EQ(server.count("POST", consentsPath), 1);
    const RecordedRequest sent = server.requests().last();
    EXPECT_EQ(sent.jsonBody(), nlohmann::json(world.runtime()->proof()));
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer a1"));
    EXPECT_TRUE(marked());

    EXPECT_EQ(sync(tokens), tokens);
    EXPECT_EQ(server.count("POST", consentsPath), 1) << "a restart with the marker sends nothing";
}

TEST_F(LegalAccountSyncTest, TransientFailuresLeaveTheUploadForLater)
{
    // No server answers on the closed port, so this covers a failed connection, and the next call
    // covers an error reply. The session must survive both.
    EXPECT_EQ(sync(tokens, FakeRestServer::closedPortOrigin() + "/api/v1"), tokens);
    server.on("POST", consentsPath, FakeReply::envelope(nullptr, 500, "busy", 500));
    EXPECT_EQ(sync(tokens), tokens);
    EXPECT_FALSE(marked());
}

TEST_F(LegalAccountSyncTest, AnUnconfirmedConsentBlocksStartUp)
{
    // A successful reply is not enough: the accepted flag inside it must be true, or the sync
    // throws instead of returning a session.
    server.on("POST", consentsPath, FakeReply::envelope({{"accepted", false}}));
    try {
        sync(tokens);
        FAIL() << "must not start";
    } catch (const LegalStateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Account consent not confirmed"));
    }
    // Unlike the busy reply above, this refusal must stop the start, and it must leave no marker
    // either.
    server.on("POST", consentsPath, FakeReply::envelope(nullptr, 42201, "协议版本不一致"));
    EXPECT_ANY_THROW(sync(tokens));
    EXPECT_FALSE(marked());
}

TEST_F(LegalAccountSyncTest, AFailedRefreshStartsSignedOut)
{
    server.on("POST", consentsPath, FakeReply::envelope(nullptr, 40101, "登录已过期", 401));
    server.on("POST", refreshPath, FakeReply::envelope(nullptr, 40101, "登录已过期", 401));
    EXPECT_EQ(sync(tokens), std::nullopt);
    EXPECT_EQ(server.count("POST", refreshPath), 1);
    // Signing out writes a record in place of the session rather than removing the key. The
    // comparison is exact, so key order and spacing count.
    EXPECT_EQ(storedSession(), QStringLiteral(R"({"version":1,"signed_out":true})"));
    EXPECT_FALSE(marked());
}

TEST_F(LegalAccountSyncTest, ARefreshedSessionIsSavedAndStartedWith)
{
    // Queued replies are used in order: the first upload is refused with 401, and the repeat after
    // the refresh is accepted.
    server.enqueue("POST", consentsPath, FakeReply::envelope(nullptr, 40101, "登录已过期", 401));
    server.enqueue("POST", consentsPath, FakeReply::envelope({{"accepted", true}}));
    server.on("POST", refreshPath,
              FakeReply::envelope({{"access_token", "a2"}, {"refresh_token", "r2"}}));
    const auto started = sync(tokens);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->accessToken, QStringLiteral("a2"));
    EXPECT_EQ(started->refreshToken, QStringLiteral("r2"));
    // The last upload must carry the new token; a repeat with a1 would show that the refresh
    // result was not used.
    EXPECT_EQ(server.requestsTo("POST", consentsPath).last().header("authorization"),
              QByteArray("Bearer a2"));
    EXPECT_TRUE(storedSession().contains(QLatin1String("\"refresh_token\":\"r2\"")));
    EXPECT_TRUE(marked());
}
