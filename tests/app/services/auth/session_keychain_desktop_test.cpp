/*
 * Plays three runs of the application one after another against the desktop's real secure storage:
 * sign in, come back signed in and sign out, come back signed out. Every run has its own
 * messenger, plug-ins and provider container, so a session can pass to the next one only through
 * the keychain and the shared preferences directory. Each run's scope closes before the next
 * opens, so its writes must be finished by then.
 */
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/session_startup.h"
#include "app/session/session_store.h"
#include "engine/binary_messenger.h"
#include "plugins/preferences_plugin.h"
#include "plugins/secure_storage_plugin.h"
#include "tests/plugins/desktop_services.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kBase = QStringLiteral("https://api.example.test/api/v1");

// One run of the application: the real keychain and preferences plug-ins on
// a messenger of its own, the session restored as the start-up sequence does.
class AppRun
{
public:
    AppRun(const QString &preferencesDir)
        : m_keychain(&m_messenger, options())
        , m_preferences(&m_messenger, preferencesDir)
    {
        // The restore has to finish before the container is built, because its overrides are how
        // the session gets into the container.
        RestoredSession restored =
            runTask(restoreSession(SecureStore(&m_messenger), Preferences(&m_messenger), kBase));
        std::vector<Override> overrides = restored.overrides();
        overrides.push_back(engineMessengerProvider.overrideWithValue(&m_messenger));
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        m_restored = restored.tokens;
    }
    static SecureStoragePlugin::Options options()
    {
        // A service name of the tests' own keeps these entries apart from those stored under other
        // names.
        SecureStoragePlugin::Options o;
        o.service = QStringLiteral("com.brelmoxa.sorv.tests.session");
        return o;
    }

    // What the start-up read found; it does not follow later changes in the store.
    const std::optional<AuthTokenSnapshot> &restored() const { return m_restored; }
    SessionStore &store() { return m_container->read(sessionStoreProvider.notifier()); }
    SessionState session() { return m_container->read(sessionStoreProvider); }
    BinaryMessenger *messenger() { return &m_messenger; }

private:
    // The order of the members matters: the plug-ins are built on the messenger, and destruction
    // in reverse order takes the container down before them.
    BinaryMessenger m_messenger;
    SecureStoragePlugin m_keychain;
    PreferencesPlugin m_preferences;
    std::unique_ptr<ProviderContainer> m_container;
    std::optional<AuthTokenSnapshot> m_restored;
};

} // namespace

TEST(SessionKeychainDesktopTest, ASignInSurvivesARestartAndASignOutToo)
{
    SORVANE_REQUIRE_DESKTOP_SERVICES();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    {
        BinaryMessenger messenger;
        SecureStoragePlugin keychain(&messenger, AppRun::options());
        // A session left by an earlier installation of the tests' own service.
        runTask(SecureStore(&messenger).removeAll());
        // The entry is complete and carries the scope of kBase, so the first run can refuse it
        // only for the missing installation marker in the new directory.
        runTask(SecureStore(&messenger)
                    .write(QStringLiteral("orvat_session_v1"),
                           QStringLiteral(R"({"version":1,"environment_scope":"prod|)") + kBase +
                               QStringLiteral(R"(","access_token":"old","refresh_token":"old",)"
                                              R"("next_step":null,"user_id":"9"})")));
    }

    const AuthTokenSnapshot signedIn{QStringLiteral("a1"), QStringLiteral("r1"),
                                     QStringLiteral("complete_profile"), QStringLiteral("42")};
    {
        AppRun first(home.path());
        EXPECT_EQ(first.restored(), std::nullopt) << "a first run starts signed out";
        EXPECT_TRUE(runTask(first.store().acceptSession(signedIn)));
    }
    {
        AppRun second(home.path());
        EXPECT_EQ(second.restored(), signedIn);
        EXPECT_TRUE(second.session().isAuthenticated());
        EXPECT_EQ(second.session().userId, QStringLiteral("42"));
        // Waits for the write, since the run is destroyed at the end of this block.
        runTask(second.store().clearAndWait());
    }
    {
        // The directory has its marker since the first run, so being signed out now comes from the
        // sign-out and not from first-run clearing.
        AppRun third(home.path());
        EXPECT_EQ(third.restored(), std::nullopt);
        EXPECT_FALSE(third.session().isAuthenticated());
        // Unlike the temporary directory, the keychain outlasts the test and has to be emptied by
        // hand.
        runTask(SecureStore(third.messenger()).removeAll());
    }
}
