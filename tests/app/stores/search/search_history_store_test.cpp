// The search history in the device's preferences: per account, never across
// accounts, and none signed out.
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/search/search_history_store.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const StateProvider<SessionIdentity> testIdentityProvider(SessionIdentity{1,
                                                                         QStringLiteral("7")});

class SearchHistoryStoreTest : public ::testing::Test
{
protected:
    // The preferences are opened before the container is built, since load() returns its list
    // directly and has no task in which to wait for them.
    SearchHistoryStoreTest()
    {
        runTask(preferences.open());
        // The identity watches testIdentityProvider, so signIn can change the account inside a
        // running container.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            sessionIdentityProvider.overrideWith(
                [](Ref &ref) { return ref.watch(testIdentityProvider); }),
            preferencesProvider.overrideWithValue(preferences)});
    }
    // Read afresh on each call, so a test does not go on using a store fetched before signIn.
    std::shared_ptr<SearchHistoryStore> store()
    {
        return container->read(searchHistoryStoreProvider);
    }
    void signIn(std::optional<QString> userId, qint64 generation)
    {
        container->read(testIdentityProvider.notifier()).setState(SessionIdentity{generation, userId});
    }

    // Order matters: the preferences use the engine's messenger and the container uses the
    // preferences, so it is declared last and destroyed first.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(SearchHistoryStoreTest, KeepsEachAccountsSearchesUnderItsOwnKey)
{
    // The spaces around the search are trimmed before it is stored, and the task returns the new
    // list.
    EXPECT_EQ(runTask(store()->add(QStringLiteral(" 旅行 "))), QStringList{QStringLiteral("旅行")});
    runTask(store()->add(QStringLiteral("咖啡")));
    // Newest first, under the prefix followed by the user id, here 7.
    EXPECT_EQ(preferences.getStringList(QStringLiteral("orvat_search_history_7")),
              (QStringList{QStringLiteral("咖啡"), QStringLiteral("旅行")}));
    EXPECT_FALSE(preferences.contains(QStringLiteral("orvat_search_history")));

    signIn(QStringLiteral("8"), 2);
    EXPECT_TRUE(store()->load().isEmpty());
    runTask(store()->add(QStringLiteral("露营")));
    EXPECT_EQ(store()->load(), QStringList{QStringLiteral("露营")});

    // Generation 3 is new but the id is 7 again: the list follows the id, not the generation.
    signIn(QStringLiteral("7"), 3);
    EXPECT_EQ(store()->load(), (QStringList{QStringLiteral("咖啡"), QStringLiteral("旅行")}));
    // A blank search only reads the list.
    EXPECT_EQ(runTask(store()->add(QStringLiteral("  "))),
              (QStringList{QStringLiteral("咖啡"), QStringLiteral("旅行")}));
    EXPECT_EQ(runTask(store()->remove(QStringLiteral("咖啡"))), QStringList{QStringLiteral("旅行")});
    // Clearing removes account 7's key itself rather than leaving an empty list, and account 8's
    // key stays.
    EXPECT_TRUE(runTask(store()->clear()).isEmpty());
    EXPECT_FALSE(preferences.contains(QStringLiteral("orvat_search_history_7")));
    EXPECT_TRUE(preferences.contains(QStringLiteral("orvat_search_history_8")));
}

TEST_F(SearchHistoryStoreTest, SignedOutThereIsNoHistoryAndNothingIsStored)
{
    // Stored as account 7, so the key check at the end has one entry that must remain alone.
    runTask(store()->add(QStringLiteral("旅行")));
    signIn(std::nullopt, 2);
    EXPECT_TRUE(store()->load().isEmpty());
    EXPECT_TRUE(runTask(store()->add(QStringLiteral("咖啡"))).isEmpty());
    EXPECT_EQ(preferences.keys(QStringLiteral("orvat_search_history")),
              QStringList{QStringLiteral("orvat_search_history_7")});
}

} // namespace
