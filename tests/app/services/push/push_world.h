/*
 * Gives the push tests a provider container wired to a test engine, in-memory session persistence
 * and a virtual clock. The container is built at the first container() call from the fields as
 * they stand then, so a test sets them before that call or ends the container to have them read
 * again. Time moves only through advance().
 */
#pragma once

#include "app/core/platform/platform_providers.h"
#include "app/services/push/tim_push_client_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "scripted_tim_push_client.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

namespace orvat::test {

// A signed-in account ("42", past onboarding) on a virtual clock, with the
// scripted push client unless a test asks for the desktop's own.
class PushWorldTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QStringList journal;
    TestEngine engine;
    // Declared after `clock`, which its initializer copies; it writes to the fixture's journal.
    std::shared_ptr<ScriptedTimPushClient> client =
        std::make_shared<ScriptedTimPushClient>(clock, &journal);
    std::optional<AuthTokenSnapshot> initial =
        AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"), QStringLiteral("entry_home"),
                          QStringLiteral("42")};
    // Read only while the container is built; changing it later has no effect until
    // endContainer().
    bool nativeClient = false;
    std::vector<Override> extraOverrides;

    ProviderContainer &container()
    {
        if (!m_container) {
            std::vector<Override> overrides{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
                sessionPersistenceProvider.overrideWithValue(
                    std::static_pointer_cast<SessionPersistence>(
                        std::make_shared<MemorySessionPersistence>())),
                initialAuthTokensProvider.overrideWithValue(initial),
            };
            if (!nativeClient)
                overrides.push_back(timPushClientProvider.overrideWith(
                    [this](Ref &) -> std::shared_ptr<TimPushClient> { return client; }));
            // Copied, not moved, so that a container built after endContainer() gets them too.
            for (Override &o : extraOverrides)
                overrides.push_back(o);
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        }
        return *m_container;
    }
    void endContainer() { m_container.reset(); }

    SessionStore &store() { return container().read(sessionStoreProvider.notifier()); }
    // Makes the tokens from the user id: signIn("43") stores "a-43" and "r-43".
    void signIn(const char *userId, const char *nextStep = "entry_home")
    {
        store().setSession(QStringLiteral("a-") + QLatin1String(userId),
                           QStringLiteral("r-") + QLatin1String(userId),
                           QString::fromLatin1(nextStep), QString::fromLatin1(userId));
    }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    // Advances by zero, so work due now can run while the time stays the same.
    void settle() { advance(std::chrono::milliseconds(0)); }
    // Work still waiting on the clock ends before the test does.
    void TearDown() override { advance(std::chrono::hours(24)); }

private:
    // Declared last, so it is destroyed before the engine, client and clock that its overrides
    // refer to.
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace orvat::test
