/*
 * Tests the provider that mirrors the user manager's current user. One test drives a real manager
 * over the fixture's preferences and collects the states the provider reports. The other replaces
 * the manager with one that counts its listeners, to show that rebuilding the provider or ending
 * the container leaves no connection behind.
 */
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/managers/ov_user_manager_provider.h"
#include "ov_user_cache_fixture.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using test::cachedUser;
using test::runTask;

// Counts who listens to its changes.
class ProbedManager : public OVUserManager
{
public:
    using OVUserManager::OVUserManager;
    // receivers() is protected in QObject, so it takes a subclass to ask how many slots changed()
    // has.
    int listeners() const { return receivers(SIGNAL(changed())); }
};

class OVCurrentUserTest : public test::OVUserCacheTest
{
protected:
    // Ties the container to the fixture's engine, preferences and virtual clock, so stored copies
    // can be checked from the fixture.
    std::vector<Override> platform()
    {
        return {
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            preferencesProvider.overrideWithValue(preferences),
            clockProvider.overrideWithValue(sharedClock()),
        };
    }
};

TEST_F(OVCurrentUserTest, TheStateFollowsTheManager)
{
    ProviderContainer container(platform());
    QList<std::optional<OVUser>> seen;
    auto subscription = container.listen(
        ovCurrentUserProvider, [&](const std::optional<OVUser> &user) { seen.append(user); });
    EXPECT_EQ(container.read(ovCurrentUserProvider), std::nullopt);

    const auto manager = container.read(ovUserManagerProvider);
    runTask(manager->cacheLoginUser(cachedUser("42")));
    EXPECT_EQ(container.read(ovCurrentUserProvider), cachedUser("42"));
    runTask(manager->updateUser(cachedUser("42", 2)));
    runTask(manager->updateUser(cachedUser("43"))); // ignored: no new state
    runTask(manager->clearUser("42"));
    test::drainEvents();

    // Three states for four calls: neither the starting nullopt nor the update for 43 is reported.
    EXPECT_EQ(seen,
              (QList<std::optional<OVUser>>{cachedUser("42"), cachedUser("42", 2), std::nullopt}));
    // The provider's manager stores its copies in the preferences.
    EXPECT_FALSE(storedText("42"));
    runTask(manager->cacheLoginUser(cachedUser("44")));
    EXPECT_EQ(storedUser("44"), cachedUser("44"));
}

TEST_F(OVCurrentUserTest, TheControllerStopsListeningWhenItEnds)
{
    const auto manager = std::make_shared<ProbedManager>(makePersistence());
    runTask(manager->cacheLoginUser(cachedUser("42")));
    auto overrides = platform();
    overrides.push_back(ovUserManagerProvider.overrideWithValue(manager));
    auto container = std::make_unique<ProviderContainer>(overrides);

    EXPECT_EQ(container->read(ovCurrentUserProvider), cachedUser("42"));
    EXPECT_EQ(manager->listeners(), 1);

    // The read after this builds the state anew; a count of 1, not 2, shows the old connection
    // went.
    container->invalidate(ovCurrentUserProvider);
    EXPECT_EQ(container->read(ovCurrentUserProvider), cachedUser("42"));
    EXPECT_EQ(manager->listeners(), 1);

    container.reset();
    EXPECT_EQ(manager->listeners(), 0);
    // Changes the manager once more with the container gone, when no controller may be reached.
    runTask(manager->clearUser("42"));
}

} // namespace
} // namespace orvat
