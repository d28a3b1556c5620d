/*
 * Runs the cache lifecycle against a real session store and user manager and checks when a session
 * change drops the stored user. Each test starts a container from an optional signed-in snapshot,
 * changes the session, then drains the event loop, because the removal runs detached from the
 * session call. The outcome is read from the preferences and, where it matters, the manager. The
 * preferences belong to the fixture, so they outlive a container and carry copies from one start
 * to the next.
 */
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_cache_lifecycle.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "ov_user_cache_fixture.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::cachedUser;
using test::runTask;

AuthTokenSnapshot signedInAs(const QString &userId, const QString &accessToken = "a1")
{
    return AuthTokenSnapshot{.accessToken = accessToken, .refreshToken = "r1", .userId = userId};
}

// A run that started signed in as `initialUser` (or signed out), with the
// lifecycle watched as the root widget watches it.
class OVUserCacheLifecycleTest : public test::OVUserCacheTest
{
protected:
    void start(std::optional<AuthTokenSnapshot> initial)
    {
        // start() runs once per case in the loop test, so the old subscription has to go before
        // its container is replaced.
        m_subscription.reset();
        m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            preferencesProvider.overrideWithValue(preferences),
            clockProvider.overrideWithValue(sharedClock()),
            sessionPersistenceProvider.overrideWithValue(
                std::make_shared<MemorySessionPersistence>()),
            initialAuthTokensProvider.overrideWithValue(initial),
        });
        // The subscription keeps the lifecycle provider built and watching; its value carries
        // nothing, so the callback is empty.
        m_subscription.emplace(
            m_container->listen(ovUserCacheLifecycleProvider, [](const std::monostate &) {}));
    }
    SessionStore &session() { return m_container->read(sessionStoreProvider.notifier()); }
    OVUserManager &manager() { return *m_container->read(ovUserManagerProvider); }

private:
    std::unique_ptr<ProviderContainer> m_container;
    // Declared after the container, so it is destroyed first.
    std::optional<ProviderSubscription> m_subscription;
};

TEST_F(OVUserCacheLifecycleTest, LeavingAnAccountForgetsItsCopy)
{
    using Authentication = SessionStore::Authentication;
    struct Case
    {
        const char *name;
        std::function<void(SessionStore &)> change;
        bool forgotten;
    };
    // What counts is whether the account changes: " 42 " is taken as the same id and a call
    // without an id keeps 42, but an empty access token drops the account even though r2 is still
    // given.
    for (const Case &c : {
             Case{"sign-out", [](SessionStore &s) { s.clear(); }, true},
             Case{"switch to another account",
                  [](SessionStore &s) { s.setSession("a2", "r2", "entry_home", QString("43")); },
                  true},
             Case{"token rotation", [](SessionStore &s) { s.setSession("a2", "r2", "entry_home"); },
                  false},
             Case{"same id with spaces",
                  [](SessionStore &s) { s.setSession("a2", "r2", "entry_home", QString(" 42 ")); },
                  false},
             Case{"new sign-in of the same account",
                  [](SessionStore &s) {
                      s.setSession("a2", "r2", "entry_home", QString("42"),
                                   SessionStore::Persist::Yes, Authentication::StartsNew);
                  },
                  false},
             Case{"tokens emptied without a new id",
                  [](SessionStore &s) { s.setSession("", "r2", "entry_home"); }, true},
         }) {
        SCOPED_TRACE(c.name);
        start(signedInAs("42"));
        // Stores 42 afresh, since an earlier case may have removed it.
        runTask(manager().cacheLoginUser(cachedUser("42")));

        c.change(session());
        test::drainEvents();

        EXPECT_EQ(storedText("42").has_value(), !c.forgotten);
        EXPECT_EQ(manager().currentUser().has_value(), !c.forgotten);
    }
}

TEST_F(OVUserCacheLifecycleTest, SigningInFromSignedOutForgetsNothing)
{
    // Written before the run begins and owned by neither 43 nor 44, so going from signed out to 43
    // and on to 44 must leave it.
    runTask(makePersistence()->save(cachedUser("42")));
    start(std::nullopt);

    runTask(session().acceptSession(signedInAs("43")));
    session().setSession("a3", "r3", "entry_home", QString("44"));
    test::drainEvents();

    EXPECT_TRUE(storedText("42"));
}

TEST_F(OVUserCacheLifecycleTest, AFailedRemovalIsLoggedAndLeavesTheSessionAlone)
{
    start(signedInAs("42"));
    runTask(manager().cacheLoginUser(cachedUser("42")));
    // Armed after the sign-in's save, so the failure hits the removal.
    engine.preferences().failNextWrite();

    session().clear();
    test::drainEvents();

    EXPECT_FALSE(session().state().isAuthenticated());
    EXPECT_EQ(manager().currentUser(), std::nullopt);
    // The failed removal leaves the copy in storage, while the session and the manager's memory
    // are cleared all the same.
    EXPECT_TRUE(storedText("42"));
    const QStringList logged = engine.logMessages("orvat.async");
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith("detached_failed label=ov_user_cache.clear"));
}

} // namespace
} // namespace orvat
