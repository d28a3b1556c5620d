#include "app/stores/notification_settings/notification_preferences_cache_store.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class NotificationPreferencesCacheStoreTest : public ::testing::Test
{
protected:
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    SharedPreferencesNotificationPreferencesCacheStore store{preferences};

    void put(qint64 accountId, const QString &text)
    {
        runTask(preferences.open());
        runTask(preferences.setString(SharedPreferencesNotificationPreferencesCacheStore::key(accountId),
                                      text));
    }
    bool stored(qint64 accountId)
    {
        return preferences.contains(SharedPreferencesNotificationPreferencesCacheStore::key(accountId));
    }
};

TEST_F(NotificationPreferencesCacheStoreTest, AnEntryRoundTripsUnderTheAccountsKey)
{
    EXPECT_EQ(SharedPreferencesNotificationPreferencesCacheStore::key(13),
              QStringLiteral("orvat_notification_preferences_v1_13"));
    EXPECT_FALSE(runTask(store.read(13)));

    NotificationPreferencesCacheStore::LikePreference like;
    like.key = QStringLiteral("interaction_like");
    like.enabled = true;
    like.available = false;
    like.version = 6;
    runTask(store.write(13, like));
    EXPECT_EQ(runTask(store.read(13)), like);
    EXPECT_EQ(json::parse(preferences.getString(store.key(13))->toStdString()),
              json({{"account_id", 13}, {"key", "interaction_like"}, {"enabled", true},
                    {"available", false}, {"version", 6}}));

    runTask(store.clearAccount(13));
    EXPECT_FALSE(stored(13));
}

TEST_F(NotificationPreferencesCacheStoreTest, ReadsLenientlyAndDeletesWhatIsForeignOrBroken)
{
    struct Case
    {
        const char *what;
        QString text;
        bool kept;
        bool enabled;
        qint64 version;
    };
    const Case cases[] = {
        {"lenient values",
         QStringLiteral(R"({"account_id":"13","enabled":"1","available":1,"version":"4"})"), true,
         true, 4},
        {"unreadable version", QStringLiteral(R"({"account_id":13,"enabled":true,"version":"x"})"),
         true, true, 0},
        {"another account", QStringLiteral(R"({"account_id":12,"enabled":true})"), false, false, 0},
        {"no account", QStringLiteral(R"({"enabled":true})"), false, false, 0},
        {"not an object", QStringLiteral("[13]"), false, false, 0},
        {"corrupt JSON", QStringLiteral("{\"account_id\":13,"), false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(13, c.text);
        const auto read = runTask(store.read(13));
        EXPECT_EQ(read.has_value(), c.kept);
        EXPECT_EQ(stored(13), c.kept);
        if (read) {
            EXPECT_EQ(read->enabled, c.enabled);
            EXPECT_EQ(read->version, c.version);
            EXPECT_EQ(read->key, QString());
        }
    }
}

} // namespace
