/*
 * Reads and changes the message sound switch through the real account sources, with a loopback
 * server and the test engine's preferences underneath. The container is built on first use, so a
 * test that changes the signed-in account must do so before its first load. Results are checked
 * both through the provider and in the stored preferences.
 */
#include "app/api/client/network_client_provider.h"
#include "app/services/message_sound/im_message_sound_account_sources.h"
#include "app/stores/messages/message_sound_preference.h"
#include "tests/app/services/im/im_test_world.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The alert rules' sources as the module root installs them, against a
// loopback server and the device's preferences.
class AccountSourcesTest : public ::testing::Test
{
protected:
    ImTestWorld world;
    FakeRestServer server{world.clock};
    Preferences preferences{world.engine.messenger()};

    ProviderContainer &container()
    {
        // An empty list marks the first call. The preferences are opened and the overrides added
        // once, before the world's container is asked for; later calls skip this.
        if (world.extra.empty()) {
            runTask(preferences.open());
            world.extra.push_back(apiBaseUrlProvider.overrideWithValue(server.baseUrl()));
            world.extra.push_back(preferencesProvider.overrideWithValue(preferences));
            for (Override &source : accountMessageSoundSources())
                world.extra.push_back(std::move(source));
        }
        return world.container();
    }

    template <typename T> T load(const FutureProvider<T> &provider)
    {
        // The subscription keeps the provider in use until its future has finished.
        const ProviderSubscription held =
            container().listen(provider, [](const AsyncValue<T> &) {});
        return runTask(container().read(provider.future()).result());
    }
};

TEST_F(AccountSourcesTest, TheSoundSwitchIsOnUnlessTheAccountTurnedItOff)
{
    EXPECT_TRUE(load(imMessageSoundSwitchProvider)) << "nothing stored";

    runTask(preferences.setBool(QStringLiteral("orvat_message_sound_v1_42"), false));
    // The value was written straight to the preferences, behind the provider's back, so the
    // provider must be made to read again.
    container().invalidate(messageSoundPreferenceProvider);
    EXPECT_FALSE(load(imMessageSoundSwitchProvider)) << "stored off";

    // Each account has a key of its own, whatever its id holds.
    EXPECT_EQ(SharedPreferencesMessageSoundPreferencePersistence::key(QStringLiteral("a/b c")),
              QStringLiteral("orvat_message_sound_v1_a%2Fb%20c"));
}

TEST_F(AccountSourcesTest, TurningTheSwitchSavesItAndShowsAtOnce)
{
    // Held for the whole test, so the later load sees the change through a provider still in use,
    // with no invalidation.
    const ProviderSubscription held =
        container().listen(imMessageSoundSwitchProvider, [](const AsyncValue<bool> &) {});
    EXPECT_TRUE(load(imMessageSoundSwitchProvider));
    auto &controller = container().read(messageSoundPreferenceProvider.notifier());
    runTask(controller.setEnabled(false));
    // Runs the work that is due without moving the clock forward.
    world.advance(0ms);
    EXPECT_EQ(preferences.getBool(QStringLiteral("orvat_message_sound_v1_42")), false);
    EXPECT_FALSE(load(imMessageSoundSwitchProvider));
}

TEST_F(AccountSourcesTest, SignedOutTheSwitchIsOn)
{
    world.initial = std::nullopt;
    // Opened here because the value is stored before container() runs for the first time.
    runTask(preferences.open());
    runTask(preferences.setBool(QStringLiteral("orvat_message_sound_v1_42"), false));
    EXPECT_TRUE(load(imMessageSoundSwitchProvider));
    EXPECT_TRUE(server.requests().isEmpty());
    // With no account there is no key to save under, so the change fails with an error instead of
    // being lost silently.
    EXPECT_THROW(
        runTask(container().read(messageSoundPreferenceProvider.notifier()).setEnabled(false)),
        MessageSoundPreferenceError);
}

} // namespace
