/*
 * Checks the session store against a real provider container and the secure persistence on the
 * test engine's storage. Session changes go two ways: setSession and clear change memory at once
 * and queue their write, while acceptSession and commitRefresh save first and take the tokens only
 * if nothing overtook them meanwhile. The generation number tells one signed-in identity from the
 * next, and a new generation also clears diagnostics. Tests hold storage replies to place a second
 * change inside a save, then release them and compare memory, storage and the returned answer. A
 * raised termination barrier refuses changes until finishTermination.
 */
#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

using Persist = SessionStore::Persist;
using Authentication = SessionStore::Authentication;

const QString kKey = QStringLiteral("orvat_session_v1");

AuthTokenSnapshot snapshot(const char *access, const char *refresh, const char *user = "42",
                           const char *next = "entry_home")
{
    return AuthTokenSnapshot{QString::fromUtf8(access), QString::fromUtf8(refresh),
                             QString::fromUtf8(next), QString::fromUtf8(user)};
}

class SessionStoreTest : public ::testing::Test
{
protected:
    TestEngine engine;
    // The secure persistence is used instead of a stub, so write order and stored text are checked
    // through to the storage. It belongs to the fixture and outlives a container reset.
    std::shared_ptr<SecureSessionPersistence> persistence =
        std::make_shared<SecureSessionPersistence>(
            SecureStore(engine.messenger()), QStringLiteral("prod"),
            QStringLiteral("https://api.example.test/api/v1"), engine.logger());
    // Read once, when container() first builds. Set it before the first call of store(), state()
    // or another reader, or reset m_container afterwards.
    std::optional<AuthTokenSnapshot> initial;
    std::unique_ptr<ProviderContainer> m_container;

    // Built on first use so a test can choose its starting tokens. Resetting m_container gives a
    // new store with the current `initial`, while storage and logs of the engine carry on.
    ProviderContainer &container()
    {
        if (!m_container)
            m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                sessionPersistenceProvider.overrideWithValue(persistence),
                initialAuthTokensProvider.overrideWithValue(initial),
            });
        return *m_container;
    }
    SessionStore &store() { return container().read(sessionStoreProvider.notifier()); }
    SessionState state() { return container().read(sessionStoreProvider); }
    SessionIdentity identity() { return container().read(sessionIdentityProvider); }
    bool barrier() { return container().read(sessionTerminationBarrierProvider); }
    qint64 diagnosticsEpoch() { return container().read(diagnosticErrorStoreProvider)->epoch(); }

    // Signed in as user "42" with tokens a1/r1, generation 1, nothing written.
    void startSignedIn() { initial = snapshot("a1", "r1"); }

    // Nothing stored and the signed-out marker are different results: the first is nullopt, the
    // second an entry of its own.
    std::optional<json> stored()
    {
        const auto text = engine.secureStore().value(kKey);
        if (!text)
            return std::nullopt;
        return json::parse(text->toStdString());
    }
    // An absent entry compares unequal, so this is true only once the marker has really been
    // written.
    bool storedSignedOut() { return stored() == json{{"version", 1}, {"signed_out", true}}; }
    int writes() { return engine.secureStore().callsOf(QStringLiteral("write")).size(); }
    // Lets queued writes reach the plug-in and come back.
    void settle() { drainUntilIdle(); }
};

TEST_F(SessionStoreTest, StartsFromTheRestoredTokens)
{
    EXPECT_EQ(state(), SessionState{});
    EXPECT_FALSE(state().isAuthenticated());

    // The first state() call already built a container without tokens; without this reset the new
    // `initial` would have no effect.
    m_container.reset();
    initial = snapshot("a1", "r1", "42", "complete_profile");
    EXPECT_EQ(state(), (SessionState{QStringLiteral("a1"), QStringLiteral("r1"),
                                     QStringLiteral("complete_profile"), QStringLiteral("42"), 1}));
    EXPECT_TRUE(state().isAuthenticated());
}

TEST_F(SessionStoreTest, AuthenticatedNeedsBothTokens)
{
    // Empty text counts the same as a missing token, on either side.
    struct Case
    {
        std::optional<QString> access;
        std::optional<QString> refresh;
        bool authenticated;
    };
    const Case cases[] = {
        {QStringLiteral("a"), QStringLiteral("r"), true},
        {QStringLiteral("a"), QString(), false},
        {QString(), QStringLiteral("r"), false},
        {std::nullopt, QStringLiteral("r"), false},
        {QStringLiteral("a"), std::nullopt, false},
    };
    for (const Case &c : cases) {
        const SessionState s{c.access, c.refresh, std::nullopt, std::nullopt, 3};
        EXPECT_EQ(s.isAuthenticated(), c.authenticated);
    }
}

TEST_F(SessionStoreTest, SetSessionRaisesTheGenerationOnlyForANewIdentity)
{
    struct Case
    {
        const char *name;
        bool signedIn; // starts signed in as "42", generation 1; else signed out, generation 0
        std::optional<QString> userId;
        Authentication authentication;
        qint64 generation;
        // The user id expected in the state after the call, padding included. The identity is
        // compared with the trimmed form.
        std::optional<QString> storedUserId;
    };
    const auto id = [](const char *text) {
        return std::optional<QString>(QString::fromUtf8(text));
    };
    const Case cases[] = {
        {"token rotation", true, id("42"), Authentication::Continues, 1, id("42")},
        {"no user id keeps the current one", true, std::nullopt, Authentication::Continues, 1,
         id("42")},
        {"same id padded with spaces", true, id(" 42 "), Authentication::Continues, 1, id(" 42 ")},
        {"another account", true, id("7"), Authentication::Continues, 2, id("7")},
        {"a new authentication", true, id("42"), Authentication::StartsNew, 2, id("42")},
        {"signing in from signed out", false, id("42"), Authentication::Continues, 1, id("42")},
        {"signing in without user id", false, std::nullopt, Authentication::Continues, 1,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_container.reset();
        initial = c.signedIn ? std::optional(snapshot("a1", "r1")) : std::nullopt;
        // This read builds the case's container, so `initial` has to be set by now.
        const qint64 epoch = diagnosticsEpoch();
        const SessionIdentity before = identity();
        int identityChanges = 0;
        // The subscription has to stay in scope during setSession, or the changes would not be
        // counted.
        auto sub = container().listen(sessionIdentityProvider,
                                      [&](const SessionIdentity &) { ++identityChanges; });

        store().setSession(QStringLiteral("a2"), QStringLiteral("r2"),
                           QStringLiteral("complete_profile"), c.userId, Persist::Yes,
                           c.authentication);

        EXPECT_EQ(state(),
                  (SessionState{QStringLiteral("a2"), QStringLiteral("r2"),
                                QStringLiteral("complete_profile"), c.storedUserId, c.generation}));
        // For "token rotation" the generation goes from 1 to 1, so neither the diagnostics epoch
        // nor the identity may change. For "another account" it goes from 1 to 2, and both must,
        // with exactly one notification.
        const bool newIdentity = c.generation != before.generation;
        EXPECT_EQ(diagnosticsEpoch() != epoch, newIdentity) << "diagnostics cleared";
        EXPECT_EQ(identityChanges, newIdentity ? 1 : 0);
        // For " 42 " the state keeps the spaces while the identity holds "42", which is why
        // padding does not look like another account.
        EXPECT_EQ(identity().userId, c.storedUserId.value_or(QString()).trimmed());
    }
}

TEST_F(SessionStoreTest, IdentityIgnoresTokensAndNextStep)
{
    startSignedIn();
    std::vector<SessionIdentity> seen;
    auto sub = container().listen(sessionIdentityProvider,
                                  [&](const SessionIdentity &i) { seen.push_back(i); });
    // No user id is passed, so "42" stays in force and only tokens move; listeners of the identity
    // hear nothing.
    store().setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"));
    store().setSession(QStringLiteral("a3"), QStringLiteral("r3"),
                       QStringLiteral("complete_profile"));
    EXPECT_TRUE(seen.empty());
    // A blank id is a given id, unlike a missing one. Trimmed it is empty, which differs from
    // "42", so the generation goes from 1 to 2.
    store().setSession(QStringLiteral("a4"), QStringLiteral("r4"), std::nullopt,
                       QStringLiteral("   "));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (SessionIdentity{2, QString()})) << "a blank id is the empty text";
}

TEST_F(SessionStoreTest, SetSessionWritesUnlessToldNot)
{
    store().setSession(QStringLiteral("a1"), QStringLiteral("r1"), std::nullopt,
                       QStringLiteral("42"), Persist::No);
    settle();
    EXPECT_EQ(writes(), 0);

    // Passes no user id, yet the entry must carry "42" from the call before, which was held in
    // memory only.
    store().setSession(QStringLiteral("a2"), QStringLiteral("r2"),
                       QStringLiteral("complete_profile"));
    settle();
    ASSERT_TRUE(stored());
    EXPECT_EQ((*stored())["access_token"], "a2");
    EXPECT_EQ((*stored())["next_step"], "complete_profile");
    EXPECT_EQ((*stored())["user_id"], "42") << "the effective user id is stored";
}

TEST_F(SessionStoreTest, WritesLandInCallOrderAndAFailedOneBlocksNothing)
{
    // With replies held, the first write cannot finish, so the three changes after it are made
    // while it is still under way.
    engine.secureStore().holdReplies();
    store().setSession(QStringLiteral("a1"), QStringLiteral("r1"), std::nullopt,
                       QStringLiteral("42"));
    store().setSession(QStringLiteral("a2"), QStringLiteral("r2"), std::nullopt);
    store().clear();
    store().setSession(QStringLiteral("a3"), QStringLiteral("r3"), std::nullopt,
                       QStringLiteral("9"));
    engine.secureStore().releaseReplies();
    settle();
    ASSERT_TRUE(stored());
    EXPECT_EQ((*stored())["access_token"], "a3");
    EXPECT_EQ((*stored())["user_id"], "9");

    // The failure hits the write of "a4". The write of "a5" behind it must still run, and the
    // single log line shows that only one of them failed.
    engine.secureStore().failNextWrite();
    store().setSession(QStringLiteral("a4"), QStringLiteral("r4"), std::nullopt);
    store().setSession(QStringLiteral("a5"), QStringLiteral("r5"), std::nullopt);
    settle();
    EXPECT_EQ(engine.logMessages(QStringLiteral("auth.recovery")),
              QStringList{QStringLiteral("session_persistence_failed")});
    EXPECT_EQ(state().accessToken, QStringLiteral("a5")) << "memory keeps the new state";
    EXPECT_EQ((*stored())["access_token"], "a5");
}

TEST_F(SessionStoreTest, AcceptSessionAlwaysStartsANewGeneration)
{
    startSignedIn();
    const qint64 epoch = diagnosticsEpoch();
    // The same user "42" signs in again, and the generation still goes from 1 to 2. setSession
    // would have kept it at 1 unless told that a new authentication starts.
    EXPECT_TRUE(runTask(store().acceptSession(snapshot("a2", "r2", "42", "complete_profile"))));
    EXPECT_EQ(state(), (SessionState{QStringLiteral("a2"), QStringLiteral("r2"),
                                     QStringLiteral("complete_profile"), QStringLiteral("42"), 2}));
    EXPECT_NE(diagnosticsEpoch(), epoch);
    // No settle() is needed: the save is part of the awaited call, so the entry is there when it
    // returns.
    EXPECT_EQ((*stored())["access_token"], "a2");
    EXPECT_EQ(writes(), 1) << "stored once, before it is taken";
}

TEST_F(SessionStoreTest, AFailedSaveReachesTheSignInAndChangesNothing)
{
    startSignedIn();
    engine.secureStore().failNextWrite();
    EXPECT_TRUE(thrownBy<PlatformException>(store().acceptSession(snapshot("a2", "r2", "7"))));
    // Because the save comes before the change in memory, a failed one leaves the old session in
    // use with its generation.
    EXPECT_EQ(state().accessToken, QStringLiteral("a1"));
    EXPECT_EQ(state().generation, 1);
}

TEST_F(SessionStoreTest, AClearOvertakesASignInStillBeingStored)
{
    engine.secureStore().holdReplies();
    TaskProbe<bool> accepted(store().acceptSession(snapshot("a1", "r1")));
    // Runs while the sign-in waits for its save. It changes memory at once and queues its own
    // write behind that save.
    store().clear();
    engine.secureStore().releaseReplies();
    settle();
    ASSERT_TRUE(accepted.done());
    EXPECT_FALSE(accepted.value());
    EXPECT_FALSE(state().isAuthenticated());
    // The one step from 0 to 1 is the clearing's. A sign-in that had been taken would have added
    // another.
    EXPECT_EQ(state().generation, 1);
    EXPECT_TRUE(storedSignedOut()) << "the clearing is written after the sign-in";
}

TEST_F(SessionStoreTest, ASignInOvertakesAnEarlierOne)
{
    engine.secureStore().holdReplies();
    // Both are asked for while signed out. The first takes over memory once its save is back, so
    // the second no longer finds the session it was asked under and answers false.
    TaskProbe<bool> first(store().acceptSession(snapshot("a1", "r1", "1")));
    TaskProbe<bool> second(store().acceptSession(snapshot("a2", "r2", "2")));
    engine.secureStore().releaseReplies();
    settle();
    EXPECT_TRUE(first.value());
    EXPECT_FALSE(second.value()) << "queued while the first still ran: it was overtaken";
    EXPECT_EQ(state().userId, QStringLiteral("1"));
}

TEST_F(SessionStoreTest, TheBarrierRefusesEveryChange)
{
    startSignedIn();
    const SessionState before = state();
    // Held in a probe instead of awaited, so the checks right below see the store before the
    // clearing has been written.
    TaskProbe<void> clearing(store().beginTermination());
    EXPECT_TRUE(barrier()) << "raised before anything is awaited";
    EXPECT_EQ(state(), before) << "memory is the coordinator's to clear";

    // The four ways to change or refresh a session are tried in turn. setSession is ignored
    // without a sign, the others answer false or nullopt, and none of them adds a write.
    store().setSession(QStringLiteral("a2"), QStringLiteral("r2"), std::nullopt,
                       QStringLiteral("7"));
    EXPECT_FALSE(runTask(store().acceptSession(snapshot("a3", "r3"))));
    EXPECT_EQ(runTask(store().prepareRefresh(snapshot("a1", "r1"))), std::nullopt);
    EXPECT_FALSE(runTask(store().commitRefresh(snapshot("a1", "r1"), snapshot("a4", "r4"))));
    settle();
    EXPECT_TRUE(clearing.done());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(writes(), 1) << "only the clearing";
    EXPECT_TRUE(storedSignedOut());

    store().finishTermination();
    EXPECT_FALSE(barrier());
    // Memory was not cleared in this test, so this continues the old session with new tokens, now
    // that the barrier is down.
    store().setSession(QStringLiteral("a5"), QStringLiteral("r5"), std::nullopt);
    EXPECT_EQ(state().accessToken, QStringLiteral("a5"));
}

TEST_F(SessionStoreTest, ASignInStoredWhileTheBarrierRoseIsDropped)
{
    engine.secureStore().holdReplies();
    TaskProbe<bool> accepted(store().acceptSession(snapshot("a1", "r1")));
    // The sign-in passed the barrier check before the barrier rose, so it has to look again after
    // its save. The clearing is queued behind that save and has the last word in storage.
    TaskProbe<void> clearing(store().beginTermination());
    engine.secureStore().releaseReplies();
    settle();
    EXPECT_FALSE(accepted.value());
    EXPECT_FALSE(state().isAuthenticated());
    EXPECT_TRUE(storedSignedOut());
}

TEST_F(SessionStoreTest, BeginTerminationPassesAFailedClearing)
{
    engine.secureStore().failNextWrite();
    EXPECT_TRUE(thrownBy<PlatformException>(store().beginTermination()));
    // A failed clearing does not lower the barrier; until finishTermination is called, changes
    // stay refused.
    EXPECT_TRUE(barrier());
}

TEST_F(SessionStoreTest, CommitRefreshTakesTokensOnlyForTheSessionItStartedFrom)
{
    struct Case
    {
        const char *name;
        AuthTokenSnapshot expected;
        bool committed;
    };
    // Each mismatch changes one token only, so both have to be compared.
    const Case cases[] = {
        {"matching", snapshot("a1", "r1"), true},
        {"another access token", snapshot("a0", "r1"), false},
        {"another refresh token", snapshot("a1", "r0"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case, because a committed refresh would otherwise leave "a2" and "r2" as
        // the starting tokens of the next one.
        m_container.reset();
        startSignedIn();
        const bool done = runTask(store().commitRefresh(c.expected, snapshot("a2", "r2")));
        EXPECT_EQ(done, c.committed);
        EXPECT_EQ(state().accessToken, QString::fromUtf8(c.committed ? "a2" : "a1"));
        EXPECT_EQ(state().generation, 1) << "a refresh keeps the identity";
    }
}

TEST_F(SessionStoreTest, ARotationDuringTheCommitWinsInMemoryAndInStorage)
{
    startSignedIn();
    engine.secureStore().holdReplies();
    TaskProbe<bool> commit(store().commitRefresh(snapshot("a1", "r1"), snapshot("a2", "r2")));
    // Lands while the commit waits for its save. The user stays the same and so does the
    // generation, so a check of the generation alone would miss this change.
    store().setSession(QStringLiteral("a3"), QStringLiteral("r3"), std::nullopt);
    engine.secureStore().releaseReplies();
    settle();
    EXPECT_FALSE(commit.value());
    EXPECT_EQ(state().accessToken, QStringLiteral("a3"));
    // The commit's entry was stored first, and the rotation's write, queued after it, replaces it.
    EXPECT_EQ((*stored())["access_token"], "a3");
}

TEST_F(SessionStoreTest, CommitRefreshPassesAFailedSave)
{
    startSignedIn();
    engine.secureStore().failNextWrite();
    EXPECT_TRUE(thrownBy<PlatformException>(
        store().commitRefresh(snapshot("a1", "r1"), snapshot("a2", "r2"))));
    // Nothing was stored, so memory keeps the old pair and does not run ahead of storage.
    EXPECT_EQ(state().accessToken, QStringLiteral("a1"));
}

TEST_F(SessionStoreTest, PrepareRefreshGivesAStableIdForTheCurrentSession)
{
    startSignedIn();
    const auto first = runTask(store().prepareRefresh(snapshot("a1", "r1")));
    ASSERT_TRUE(first);
    EXPECT_EQ(runTask(store().prepareRefresh(snapshot("a1", "r1"))), first);
    // Restored tokens are not written at start, so this one write is the first call storing its
    // new id. The repeat reads it back and writes nothing.
    EXPECT_EQ(writes(), 1);
    // "a0" is not the current access token, so no id is given even though the refresh token
    // matches.
    EXPECT_EQ(runTask(store().prepareRefresh(snapshot("a0", "r1"))), std::nullopt);
    EXPECT_EQ(writes(), 1);
}

TEST_F(SessionStoreTest, ClearSignsOutAtOnceAndStoresTheMarker)
{
    startSignedIn();
    const qint64 epoch = diagnosticsEpoch();
    store().clear();
    // Checked before settle(): memory is signed out while the write is still on its way. The
    // generation goes from 1 to 2, so results for the old session can be told apart.
    EXPECT_EQ(state(), SessionState{.generation = 2});
    EXPECT_EQ(identity(), (SessionIdentity{2, QString()}));
    EXPECT_NE(diagnosticsEpoch(), epoch);
    settle();
    EXPECT_TRUE(storedSignedOut());

    engine.secureStore().failNextWrite();
    // Clearing when already signed out still raises the generation, here from 2 to 3. clear() has
    // no caller waiting for the write, so its failure goes to the log.
    store().clear();
    settle();
    EXPECT_EQ(state().generation, 3);
    EXPECT_EQ(engine.logMessages(QStringLiteral("auth.recovery")),
              QStringList{QStringLiteral("session_persistence_failed")});
}

TEST_F(SessionStoreTest, ClearAndWaitReportsTheStoredClearing)
{
    startSignedIn();
    runTask(store().clearAndWait());
    EXPECT_TRUE(storedSignedOut());

    engine.secureStore().failNextWrite();
    // The caller gets the failure here, so it is not logged as well, in contrast to clear().
    EXPECT_TRUE(thrownBy<PlatformException>(store().clearAndWait()));
    // Each of the two clearings raised the generation, the failed one too: memory is signed out
    // even when storing the marker fails.
    EXPECT_EQ(state().generation, 3);
    EXPECT_TRUE(engine.logMessages(QStringLiteral("auth.recovery")).isEmpty());
}

} // namespace
