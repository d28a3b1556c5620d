/*
 * Checks how the provider ties the page cache to the session store, from sign-in through token
 * renewal and sign-out to the end of the container. The cache is read once and then only observed,
 * so each change of its scope must come from the provider following the session. Storage and clock
 * are replaced by overrides, while the cache mode keeps its default unless a test overrides it.
 */
#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/offline/display_cache_names.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/session/session_store.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

class PrimaryPageCacheProviderTest : public VirtualClockTest
{
protected:
    std::unique_ptr<ProviderContainer> containerWith(std::vector<Override> extra = {})
    {
        // The clock handle is built on an empty shared pointer, so it owns nothing and never
        // deletes the fixture's member. The fixture must therefore outlive the container.
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
        };
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }

    static QString scopeOf(const QString &account)
    {
        // The scope is built from the configured base address, as the provider's must be; if the
        // two differed, storedEntries() would count nothing.
        return DisplayCacheNames::accountScope(
            DisplayCacheNames::environmentScope(AppConfig::apiBaseUrl()), account);
    }

    int storedEntries(const QString &account)
    {
        const QString prefix = DisplayCacheNames::entryPrefix(scopeOf(account));
        int n = 0;
        for (const QString &key : engine.preferences().keys())
            n += key.startsWith(prefix) ? 1 : 0;
        return n;
    }

    TestEngine engine;
};

// An account is signed in here, so the cache is inactive because of its mode and not for want of a
// scope.
TEST_F(PrimaryPageCacheProviderTest, TheApplicationShipsTheCacheDisabled)
{
    auto container = containerWith();
    container->read(sessionStoreProvider.notifier())
        .setSession("a", "r", QStringLiteral("entry_home"), QStringLiteral("42"));
    const auto cache = container->read(primaryPageCacheProvider);
    EXPECT_FALSE(cache->isEnabled());
    EXPECT_FALSE(cache->isActive());
}

TEST_F(PrimaryPageCacheProviderTest, FollowsTheSignedInAccountAndTheSignOutBarrier)
{
    auto container =
        containerWith({primaryPageCacheModeProvider.overrideWithValue(DisplayCacheMode::Enabled)});
    const auto cache = container->read(primaryPageCacheProvider);
    EXPECT_FALSE(cache->isActive()) << "signed out";

    SessionStore &session = container->read(sessionStoreProvider.notifier());
    // The padded id must lead to the same scope as "42"; otherwise one account could own two sets
    // of entries.
    session.setSession("a", "r", QStringLiteral("entry_home"), QStringLiteral(" 42 "));
    const qint64 generation = container->read(sessionStoreProvider).generation;
    ASSERT_TRUE(cache->isCurrent(scopeOf(QStringLiteral("42")), generation));
    runTask(cache->remember(QStringLiteral("k"), Json(1)));
    ASSERT_EQ(storedEntries(QStringLiteral("42")), 1);

    // New tokens for the same session keep what is stored.
    session.setSession("a2", "r2", QStringLiteral("entry_home"));
    settle();
    // The generation was read before the new tokens arrived, so this also shows that renewing them
    // does not start a new one.
    EXPECT_TRUE(cache->isCurrent(scopeOf(QStringLiteral("42")), generation));
    EXPECT_EQ(storedEntries(QStringLiteral("42")), 1);

    // Signing out: the barrier alone already ends the scope and clears it.
    TaskProbe<void> termination(session.beginTermination());
    settle();
    EXPECT_FALSE(cache->isActive());
    EXPECT_EQ(storedEntries(QStringLiteral("42")), 0);
    session.clear();
    session.finishTermination();
    EXPECT_FALSE(cache->isActive());

    session.setSession("b", "s", QStringLiteral("entry_home"), QStringLiteral("43"));
    EXPECT_TRUE(cache->isCurrent(scopeOf(QStringLiteral("43")),
                                 container->read(sessionStoreProvider).generation));

    container.reset();
    // The test's own handle allows the cache to be asked after the container that disposed it is
    // gone.
    EXPECT_TRUE(cache->isDisposed());
}

} // namespace
