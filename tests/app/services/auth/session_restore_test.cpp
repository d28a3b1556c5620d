/*
 * Fixes what start-up makes of the stored session. The tests put JSON under one key of the
 * engine's secure store and read it through persistence->load(), or through restoreSession(),
 * which also consults the installation marker in the preferences. Three outcomes are kept apart: a
 * valid entry gives its tokens, an absent or foreign one is replaced by the signed-out marker, and
 * an unreadable entry or a failing store throws. Within a test the engine keeps its state from
 * step to step, so the order of seeds and injected failures counts.
 */
#include "app/api/auth/auth_state_error.h"
#include "app/core/errors/format_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/session_install_bootstrap.h"
#include "app/services/auth/session_startup.h"
#include "app/services/auth/shared_preferences_install_marker_store.h"
#include "app/session/session_store.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kKey = QStringLiteral("orvat_session_v1");
const QString kBase = QStringLiteral("https://api.example.test/api/v1");
// Environment name and API base joined by a bar; an entry belongs to this scope only if both
// halves match.
const std::string kScope = "prod|https://api.example.test/api/v1";
// Being signed out is an entry of its own, which lets a test tell it from a key that was never
// written.
const json kSignedOut = json{{"version", 1}, {"signed_out", true}};

// Gives a valid entry with some fields changed. A null removes the field, except for next_step and
// user_id, where it is stored as JSON null: entry({{"refresh_token", nullptr}}) has no
// refresh_token, while entry({{"user_id", nullptr}}) holds "user_id": null.
json entry(json changes = json::object())
{
    json e{{"version", 1},          {"environment_scope", kScope},     {"access_token", "a1"},
           {"refresh_token", "r1"}, {"next_step", "complete_profile"}, {"user_id", "42"}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it->is_null() && it.key() != "next_step" && it.key() != "user_id")
            e.erase(it.key());
        else
            e[it.key()] = *it;
    }
    return e;
}

class SessionRestoreTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<SecureSessionPersistence> persistence =
        makeSecureSessionPersistence(SecureStore(engine.messenger()), kBase, engine.logger());

    void seed(const json &value)
    {
        engine.secureStore().seed(kKey, QString::fromStdString(value.dump()));
    }
    // Parsed before it is compared, so spacing and the order of keys make no difference; an absent
    // key gives nullopt.
    std::optional<json> stored()
    {
        const auto text = engine.secureStore().value(kKey);
        if (!text)
            return std::nullopt;
        return json::parse(text->toStdString());
    }
    // A running total for the engine, so tests compare the values before and after a step.
    int writes() { return engine.secureStore().callsOf(QStringLiteral("write")).size(); }
    // Without the marker or a device id, restore() takes the start for a first run and clears the
    // seeded session.
    void installedBefore() { engine.preferences().seed("orvat_install_marker_v1", true); }
    // Sets up the store and preferences objects anew on the same engine, so each call acts as
    // another start of the application on the same data.
    std::optional<AuthTokenSnapshot> restore()
    {
        return runTask(restoreSession(SecureStore(engine.messenger()),
                                      Preferences(engine.messenger()), kBase, engine.logger()))
            .tokens;
    }
};

// The expected counterpart of entry(), with the same a1 and r1 tokens. A missing user id is
// expected as empty text, not as null.
AuthTokenSnapshot tokens(const char *next, const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"), QString::fromUtf8(next),
                             QString::fromUtf8(user)};
}

} // namespace

TEST_F(SessionRestoreTest, LoadReadsTheSessionOfThisScope)
{
    struct Case
    {
        const char *name;
        json stored;
        AuthTokenSnapshot expected;
    };
    const Case cases[] = {
        {"complete entry", entry(), tokens("complete_profile", "42")},
        {"no next step reads entry_home", entry({{"next_step", nullptr}}),
         tokens("entry_home", "42")},
        {"next step missing reads entry_home",
         [] {
             // entry() would store a null for next_step, so a truly missing field takes an erase.
             json e = entry();
             e.erase("next_step");
             return e;
         }(),
         tokens("entry_home", "42")},
        {"no user id", entry({{"user_id", nullptr}}), tokens("complete_profile", "")},
        {"a pending refresh id is no part of it", entry({{"refresh_request_id", "id-1"}}),
         tokens("complete_profile", "42")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.stored);
        // Taken after seeding, so that only what load() itself writes is measured.
        const int before = writes();
        EXPECT_EQ(runTask(persistence->load()), c.expected);
        EXPECT_EQ(writes(), before) << "reading writes nothing";
    }
}

TEST_F(SessionRestoreTest, LoadTurnsAnythingElseIntoTheSignedOutMarker)
{
    struct Case
    {
        const char *name;
        std::optional<json> stored;
        bool written; // the marker replaces what was there
    };
    // The two foreign scopes each change one half: "test" for "prod" with the same base, then
    // another base under "prod". Matching just one half must not be enough to read the tokens.
    const Case cases[] = {
        {"nothing stored", std::nullopt, true},
        {"another environment", entry({{"environment_scope", "test|" + kBase.toStdString()}}),
         true},
        {"another API base", entry({{"environment_scope", "prod|https://other.test/api/v1"}}),
         true},
        {"no scope", entry({{"environment_scope", nullptr}}), true},
        {"the marker itself", kSignedOut, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store; without this, the marker written by an earlier case would be
        // found by a case that wants nothing stored.
        runTask(SecureStore(engine.messenger()).remove(kKey));
        if (c.stored)
            seed(*c.stored);
        const int before = writes();
        EXPECT_EQ(runTask(persistence->load()), std::nullopt);
        EXPECT_EQ(stored(), kSignedOut);
        // A stored marker looks the same whether or not it was rewritten, so the count decides: 1
        // for a foreign entry, 0 where the marker was already there.
        EXPECT_EQ(writes() - before, c.written ? 1 : 0);
    }
}

TEST_F(SessionRestoreTest, AnUnreadableEntryFailsTheLoadAndStaysUntilCleared)
{
    struct Case
    {
        const char *name;
        QString text;
        QString message;
    };
    const auto text = [](const json &j) { return QString::fromStdString(j.dump()); };
    // The messages sort the faults: a wrong version or a value that is no object is unsupported, a
    // token that is missing, empty or no text is incomplete, and an optional field of the wrong
    // type is malformed. A null user_id is fine, as the load test shows, but the number 42 is not.
    const Case cases[] = {
        {"version 2", text(entry({{"version", 2}})), "Unsupported session snapshot"},
        {"no object", QStringLiteral("[]"), "Unsupported session snapshot"},
        {"empty access token", text(entry({{"access_token", ""}})), "Incomplete session snapshot"},
        {"no refresh token", text(entry({{"refresh_token", nullptr}})),
         "Incomplete session snapshot"},
        {"numeric access token", text(entry({{"access_token", 7}})), "Incomplete session snapshot"},
        {"numeric user id", text(entry({{"user_id", 42}})), "Malformed session snapshot"},
        {"next step no text", text(entry({{"next_step", true}})), "Malformed session snapshot"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine.secureStore().seed(kKey, c.text);
        const auto error = thrownBy<FormatException>(persistence->load());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), c.message);
        // Compares the raw text, so even a rewrite with the same meaning would be noticed.
        EXPECT_EQ(engine.secureStore().value(kKey), c.text);
    }
    // Invalid JSON fails as a format error too, with the reader's own text.
    engine.secureStore().seed(kKey, QStringLiteral("{"));
    EXPECT_TRUE(thrownBy<FormatException>(persistence->load()));
}

TEST_F(SessionRestoreTest, AKeychainFailureIsAnErrorNeverASignOut)
{
    seed(entry());
    // Fails a single read, so the checks after it see a working store again.
    engine.secureStore().failNextRead();
    EXPECT_TRUE(thrownBy<PlatformException>(persistence->load()));
    EXPECT_EQ(stored(), entry()) << "the stored session is left alone";

    // Needed for the last check: on a first run the entry would be cleared and there would be no
    // session left to restore.
    installedBefore();
    engine.secureStore().failNextRead();
    EXPECT_TRUE(thrownBy<PlatformException>(
        restoreSession(SecureStore(engine.messenger()), Preferences(engine.messenger()), kBase)));
    EXPECT_EQ(restore(), tokens("complete_profile", "42")) << "the next attempt restores it";
}

TEST_F(SessionRestoreTest, AFirstRunClearsASessionLeftByAnEarlierInstallation)
{
    // The same valid entry is seeded twice in this test. It is cleared while there is no marker
    // and restored once there is one, so the marker alone makes the difference.
    seed(entry());
    for (const QString &legacy : SecureSessionPersistence::legacyKeys())
        engine.secureStore().seed(legacy, QStringLiteral("old"));

    EXPECT_EQ(restore(), std::nullopt);
    EXPECT_EQ(stored(), kSignedOut);
    EXPECT_EQ(engine.preferences().value("orvat_install_marker_v1"), QVariant(true));
    // Old keys have to vanish altogether, whereas the current key now holds the signed-out marker.
    for (const QString &legacy : SecureSessionPersistence::legacyKeys())
        EXPECT_FALSE(engine.secureStore().value(legacy));

    // From the second run on the session is read again.
    seed(entry());
    EXPECT_EQ(restore(), tokens("complete_profile", "42"));
}

TEST_F(SessionRestoreTest, ADeviceIdFromAnEarlierRunCountsAsInstalled)
{
    struct Case
    {
        const char *name;
        QVariant deviceId;
        bool installed;
    };
    // Only text with something in it counts as a device id: two spaces are blank, and the number 7
    // is no text.
    const Case cases[] = {
        {"device id", QStringLiteral("orvat-1-ff"), true},
        {"blank device id", QStringLiteral("  "), false},
        {"device id of another type", 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, so no device id carries over from the one before.
        TestEngine fresh;
        fresh.preferences().seed("orvat_device_id", c.deviceId);
        SharedPreferencesInstallMarkerStore marker{Preferences(fresh.messenger())};
        EXPECT_EQ(runTask(marker.wasInstalled()), c.installed);
    }

    // The fixture's engine has no marker here, so the session is kept on the strength of the
    // device id alone.
    engine.preferences().seed("orvat_device_id", QStringLiteral("orvat-1-ff"));
    seed(entry());
    EXPECT_EQ(restore(), tokens("complete_profile", "42"));
    EXPECT_FALSE(engine.preferences().contains("orvat_install_marker_v1"))
        << "an installed run writes no marker";
}

TEST_F(SessionRestoreTest, AMarkerThatCannotBeStoredFailsTheRestore)
{
    seed(entry());
    // Hits the write of the marker in the preferences; the session is cleared in the other store
    // and is not affected.
    engine.preferences().failNextWrite();
    const auto error = thrownBy<AuthStateError>(
        restoreSession(SecureStore(engine.messenger()), Preferences(engine.messenger()), kBase));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("Unable to persist installation marker"));
    // The session has to be cleared before the failure is reported. As no marker was stored, the
    // next start still counts as a first run and can repeat the clearing without harm.
    EXPECT_EQ(stored(), kSignedOut) << "the leftover session is gone all the same";

    EXPECT_EQ(restore(), std::nullopt) << "the retry finishes the first run";
    EXPECT_EQ(engine.preferences().value("orvat_install_marker_v1"), QVariant(true));
}

TEST_F(SessionRestoreTest, TheRestoredSessionStartsTheSessionStoreAndItsWrites)
{
    installedBefore();
    seed(entry());
    const RestoredSession restored = runTask(restoreSession(
        SecureStore(engine.messenger()), Preferences(engine.messenger()), kBase, engine.logger()));
    std::vector<Override> overrides = restored.overrides();
    // Gives the container the same engine, so what the session store writes ends up where stored()
    // looks.
    overrides.push_back(engineMessengerProvider.overrideWithValue(engine.messenger()));
    ProviderContainer container(std::move(overrides));

    const SessionState state = container.read(sessionStoreProvider);
    EXPECT_EQ(state, (SessionState{QStringLiteral("a1"), QStringLiteral("r1"),
                                   QStringLiteral("complete_profile"), QStringLiteral("42"), 1}));
    container.read(sessionStoreProvider.notifier()).clear();
    // The clear() before it is not waited for; this call is, so the marker has been written by the
    // time it is checked.
    runTask(container.read(sessionStoreProvider.notifier()).clearAndWait());
    EXPECT_EQ(stored(), kSignedOut) << "the store writes through the keychain persistence";
}

TEST_F(SessionRestoreTest, ClearingAnUnreadableSessionLetsTheNextRestoreStartSignedOut)
{
    installedBefore();
    seed(entry({{"version", 2}}));
    EXPECT_TRUE(thrownBy<FormatException>(
        restoreSession(SecureStore(engine.messenger()), Preferences(engine.messenger()), kBase)));
    // Clearing has to work without a successful load, since this entry is one that load() refuses.
    runTask(clearStoredSession(SecureStore(engine.messenger()), kBase));
    EXPECT_EQ(restore(), std::nullopt);
}
