/*
 * Checks that the cached home content of an account is removed once another account takes its
 * place. The test stores content for 42, switches the session straight to 43 and waits for the
 * entry to go.
 */
#include "app/api/home/home_content_cache_store.h"
#include "app/main/app_wide_services.h"
#include "app/session/session_store.h"
#include "joined_app_test.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class HomeCacheWiringTest : public JoinedAppTest
{
protected:
    // The subscriptions are kept in the fixture, since the removal is a reaction of these
    // listeners.
    HomeCacheWiringTest() { services = listenAppWideServices(*container); }

    std::vector<ProviderSubscription> services;
};

TEST_F(HomeCacheWiringTest, TheAccountThatLeavesTakesItsHomeCacheAlong)
{
    HomeContent content;
    content.categories = {HomeCategory::recommend()};
    const auto store = container->read(homeContentCacheStoreProvider);
    runTask(store->write(QStringLiteral("42"), content));
    // The raw key lets the test see the stored entry itself, apart from what the store reports.
    const QString key = SharedPreferencesHomeContentCacheStore::entryKey(QStringLiteral("42"));
    ASSERT_TRUE(preferences.contains(key));

    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"));
    // The session change returns before the removal is done, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !preferences.contains(key); }));
    EXPECT_EQ(runTask(store->read(QStringLiteral("42"))), std::nullopt);
}

} // namespace
