/*
 * Checks how session tokens are kept, by running the secure persistence against the test engine's
 * key-value store and the memory one on its own. Secure tests seed a raw entry, run save,
 * prepareRefresh or clear to the end, and then read back what lies under the single session key.
 * The thread through them is the refresh request id: it belongs to one refresh token in one
 * environment scope, survives a new access token and is dropped with the refresh token. Entries
 * that cannot be read stop save and prepareRefresh but not clear.
 */
#include "app/core/errors/format_exception.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/secure_session_persistence.h"
#include "framework/json/json.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Spelled out here, so a changed key in the persistence fails these tests instead of silently
// losing stored sessions.
const QString kKey = QStringLiteral("orvat_session_v1");
// The environment name and the base address given to the persistence below, joined by a bar.
// ourEntry() needs this exact text to count as an entry of the same scope.
const QString kScope = QStringLiteral("prod|https://api.example.test/api/v1");

// An empty literal for user or next step stands for an absent one, as the null test below uses it.
AuthTokenSnapshot snapshot(const char *access, const char *refresh, const char *user = "42",
                           const char *next = "entry_home")
{
    return AuthTokenSnapshot{QString::fromUtf8(access), QString::fromUtf8(refresh),
                             QString::fromUtf8(next), QString::fromUtf8(user)};
}

class SecureSessionPersistenceTest : public ::testing::Test
{
protected:
    TestEngine engine;
    // Declared after the engine because its initializer takes the engine's messenger and logger.
    SecureSessionPersistence persistence{SecureStore(engine.messenger()), QStringLiteral("prod"),
                                         QStringLiteral("https://api.example.test/api/v1"),
                                         engine.logger()};

    // The stored entry as written, key order included.
    std::string storedText()
    {
        // A missing entry becomes empty text, which stored() cannot parse, so reading an entry
        // that was not written throws.
        const auto value = engine.secureStore().value(kKey);
        return value ? value->toStdString() : std::string();
    }
    // Parsed objects sort their keys, so the written order can only be checked through
    // storedText().
    json stored() { return json::parse(storedText()); }

    void seedEntry(const json &entry) { seedText(QString::fromStdString(entry.dump())); }
    void seedText(const QString &text) { engine.secureStore().seed(kKey, text); }
    // Takes the key list from the persistence itself, so a key added there is covered here as
    // well.
    void seedLegacyKeys()
    {
        for (const QString &key : SecureSessionPersistence::legacyKeys())
            engine.secureStore().seed(key, QStringLiteral("old"));
    }
    bool anyLegacyKeyLeft()
    {
        for (const QString &key : SecureSessionPersistence::legacyKeys())
            if (engine.secureStore().value(key))
                return true;
        return false;
    }
    int writes() { return engine.secureStore().callsOf(QStringLiteral("write")).size(); }

    // An entry as this environment would have written it. Its access token "a0" differs from the
    // ones the tests save, so a replaced entry can be told from an untouched one.
    json ourEntry(const char *refresh, const char *refreshId) const
    {
        return json{{"version", 1},
                    {"environment_scope", kScope.toStdString()},
                    {"access_token", "a0"},
                    {"refresh_token", refresh},
                    {"next_step", nullptr},
                    {"user_id", "42"},
                    {"refresh_request_id", refreshId}};
    }
};

TEST_F(SecureSessionPersistenceTest, SaveWritesTheEntryInItsOrderAndDropsTheOldLayout)
{
    seedLegacyKeys();
    runTask(persistence.save(snapshot("a1", "r1", "42", "complete_profile")));

    // Compared as text, because key order is part of the check. The refresh id is left out
    // entirely when there is none, while an absent step or user is written as null.
    EXPECT_EQ(storedText(), R"({"version":1,"environment_scope":")" + kScope.toStdString() +
                                R"(","access_token":"a1","refresh_token":"r1",)"
                                R"("next_step":"complete_profile","user_id":"42"})");
    EXPECT_FALSE(anyLegacyKeyLeft());
}

TEST_F(SecureSessionPersistenceTest, SaveWritesNullForAbsentStepAndUser)
{
    runTask(persistence.save(snapshot("a1", "r1", "", "")));
    EXPECT_TRUE(stored()["next_step"].is_null());
    EXPECT_TRUE(stored()["user_id"].is_null());
}

TEST_F(SecureSessionPersistenceTest, SaveKeepsTheRefreshIdOnlyForTheSameTokenAndScope)
{
    struct Case
    {
        const char *name;
        json existing;
        bool kept;
    };
    // Same token and id as the kept case, with only the scope changed, so the scope alone must
    // cause the drop.
    json otherScope = ourEntry("r1", "id-1");
    otherScope["environment_scope"] = "test|https://api.example.test/api/v1";
    json numericId = ourEntry("r1", "id-1");
    numericId["refresh_request_id"] = 7;
    const Case cases[] = {
        {"same token and scope", ourEntry("r1", "id-1"), true},
        {"another refresh token", ourEntry("r0", "id-1"), false},
        {"another scope", otherScope, false},
        {"id that is no text", numericId, false},
        {"signed-out marker", json{{"version", 1}, {"signed_out", true}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seedEntry(c.existing);
        // The saved refresh token is "r1" in each case. Over an entry holding "r0" the id is
        // dropped; over one holding "r1" in the same scope "id-1" is carried into the new entry.
        runTask(persistence.save(snapshot("a2", "r1")));
        EXPECT_EQ(stored()["access_token"], "a2");
        EXPECT_EQ(stored().contains("refresh_request_id"), c.kept);
        if (c.kept) {
            EXPECT_EQ(stored()["refresh_request_id"], "id-1");
        }
    }
}

TEST_F(SecureSessionPersistenceTest, PrepareRefreshKeepsOneIdPerRefreshToken)
{
    runTask(persistence.save(snapshot("a1", "r1")));
    const QString first = runTask(persistence.prepareRefresh(snapshot("a1", "r1")));
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());
    EXPECT_EQ(stored()["refresh_request_id"], first.toStdString());
    // Storing the id adds to the entry and leaves the tokens in it as they were.
    EXPECT_EQ(stored()["access_token"], "a1");

    const int writesBefore = writes();
    EXPECT_EQ(runTask(persistence.prepareRefresh(snapshot("a1", "r1"))), first);
    EXPECT_EQ(writes(), writesBefore) << "a reused id is not written again";

    // A rotation keeps the id until the refresh token changes.
    runTask(persistence.save(snapshot("a2", "r1")));
    // The save in between rewrote the entry with access token "a2" but carried the id over, since
    // "r1" did not change. With "r2" below it is dropped, and prepareRefresh makes a new one.
    EXPECT_EQ(runTask(persistence.prepareRefresh(snapshot("a2", "r1"))), first);
    runTask(persistence.save(snapshot("a3", "r2")));
    const QString second = runTask(persistence.prepareRefresh(snapshot("a3", "r2")));
    EXPECT_NE(second, first);
}

TEST_F(SecureSessionPersistenceTest, PrepareRefreshLeavesTheOldLayoutAlone)
{
    seedLegacyKeys();
    runTask(persistence.prepareRefresh(snapshot("a1", "r1")));
    // Unlike save and clear, preparing a refresh does not remove the old keys.
    EXPECT_TRUE(anyLegacyKeyLeft());
}

TEST_F(SecureSessionPersistenceTest, ClearLeavesOnlyTheSignedOutMarker)
{
    seedEntry(ourEntry("r1", "id-1"));
    seedLegacyKeys();
    runTask(persistence.clear());
    EXPECT_EQ(storedText(), R"({"version":1,"signed_out":true})");
    EXPECT_FALSE(anyLegacyKeyLeft());
}

TEST_F(SecureSessionPersistenceTest, ClearWorksOverAnUnreadableEntry)
{
    // Clearing must not depend on reading the old entry, or a damaged one could not be signed out
    // of.
    seedText(QStringLiteral("{not json"));
    runTask(persistence.clear());
    EXPECT_EQ(storedText(), R"({"version":1,"signed_out":true})");
}

TEST_F(SecureSessionPersistenceTest, AFailedLegacyRemovalIsLoggedNotRaised)
{
    seedLegacyKeys();
    // The marker is written although a delete fails, and runTask returns normally, so the sign-out
    // still counts as done.
    engine.secureStore().failNextDelete();
    runTask(persistence.clear());
    EXPECT_EQ(storedText(), R"({"version":1,"signed_out":true})");
    EXPECT_EQ(engine.logMessages(QStringLiteral("auth.recovery")).size(), 1);
}

TEST_F(SecureSessionPersistenceTest, AnUnreadableEntryFailsSaveAndPrepare)
{
    struct Case
    {
        QString text;
        std::optional<QString> message; // nothing: the JSON reader's own text
    };
    const QString unsupported = QStringLiteral("Unsupported session snapshot");
    // The first text is not JSON at all. The rest parse but are no object, lack a version, or
    // carry one that is not the number 1; "1" as text and true are listed because a lenient
    // conversion could turn them into 1.
    const Case cases[] = {
        {QStringLiteral("{not json"), std::nullopt},
        {QStringLiteral("[1]"), unsupported},
        {QStringLiteral("\"text\""), unsupported},
        {QStringLiteral(R"({"access_token":"a"})"), unsupported},
        {QStringLiteral(R"({"version":2,"signed_out":true})"), unsupported},
        {QStringLiteral(R"({"version":"1","signed_out":true})"), unsupported},
        {QStringLiteral(R"({"version":true,"signed_out":true})"), unsupported},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        seedText(c.text);
        const auto saveError = thrownBy<FormatException>(persistence.save(snapshot("a", "r")));
        ASSERT_TRUE(saveError);
        if (c.message) {
            EXPECT_EQ(saveError->message(), *c.message);
        }
        EXPECT_TRUE(thrownBy<FormatException>(persistence.prepareRefresh(snapshot("a", "r"))));
        // Both failed calls leave the broken entry in place, byte for byte.
        EXPECT_EQ(engine.secureStore().value(kKey), c.text) << "nothing is overwritten";
    }
}

TEST_F(SecureSessionPersistenceTest, StorageFailuresReachTheCaller)
{
    // Each failNext call is set just before the operation it should hit. prepareRefresh is made to
    // fail on its read, the other two on their write.
    engine.secureStore().failNextWrite();
    EXPECT_TRUE(thrownBy<PlatformException>(persistence.save(snapshot("a", "r"))));
    engine.secureStore().failNextRead();
    EXPECT_TRUE(thrownBy<PlatformException>(persistence.prepareRefresh(snapshot("a", "r"))));
    engine.secureStore().failNextWrite();
    EXPECT_TRUE(thrownBy<PlatformException>(persistence.clear()));
    // No call got as far as storing something, so the key is still absent.
    EXPECT_FALSE(engine.secureStore().value(kKey));
}

TEST(MemorySessionPersistenceTest, KeepsOneRefreshIdPerRefreshTokenUntilCleared)
{
    MemorySessionPersistence persistence;
    const QString first = runTask(persistence.prepareRefresh(snapshot("a1", "r1")));
    EXPECT_EQ(first.size(), 36);
    runTask(persistence.save(snapshot("a2", "r1")));
    EXPECT_EQ(runTask(persistence.prepareRefresh(snapshot("a2", "r1"))), first);

    // Asked without a save in between: the id follows the refresh token passed in, not the last
    // one saved.
    const QString second = runTask(persistence.prepareRefresh(snapshot("a3", "r2")));
    EXPECT_NE(second, first);

    runTask(persistence.clear());
    // The token is still "r2", so the new id comes from the clearing alone.
    EXPECT_NE(runTask(persistence.prepareRefresh(snapshot("a3", "r2"))), second);
}

} // namespace
