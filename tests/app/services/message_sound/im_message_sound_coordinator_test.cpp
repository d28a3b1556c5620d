/*
 * Feeds message events to the sound coordinator in a simulated world and checks how often the
 * player was asked to play and which result was recorded. The coordinator runs because the fixture
 * listens to its provider for the whole test. Events are handled asynchronously, so receive()
 * settles the virtual clock after each one, and tests that depend on time advance it by hand.
 */
#include "app/services/message_sound/im_message_sound_coordinator.h"
#include "app/session/session_store.h"
#include "message_sound_world.h"
#include "tests/app/services/chat_cache/chat_cache_messages.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class MessageSoundCoordinatorTest : public ::testing::Test
{
protected:
    MessageSoundCoordinatorTest()
    {
        // The group must be known, active and unmuted, or the default messages would make no
        // sound.
        world.directory->groups.insert("@TGS#team", {{"active", "active", "@TGS#team", false}});
        // Listening starts the coordinator; settling afterwards lets it get ready before the first
        // message.
        running = world.container().listen(imMessageSoundCoordinatorProvider, [](bool) {});
        settle();
    }

    void receive(const QString &id, const ImConversationKey &key = groupKey("@TGS#team"))
    {
        world.events.add(ImMessageReceived{cachedText(key, id, 1000)});
        settle();
    }
    // Moving the clock by zero runs what is already due and leaves later timers waiting.
    void settle() { advanceClock(world.clock, 0ms); }
    void advance(std::chrono::milliseconds by) { advanceClock(world.clock, by); }

    MessageSoundWorld world;
    ProviderSubscription running;
};

TEST_F(MessageSoundCoordinatorTest, EachMessageSoundsOnceWhileRemembered)
{
    EXPECT_TRUE(world.container().read(imMessageSoundCoordinatorProvider));
    receive("first");
    receive("first");
    EXPECT_EQ(world.player->plays, 1);
    EXPECT_EQ(world.results().last(), QStringLiteral("playbackRequested"));

    // With "first" this makes 513 distinct keys, one more than the 512 remembered. "first" is the
    // oldest and drops out, while m1 stays.
    for (int i = 1; i <= ImMessageSoundCoordinator::kRememberedKeys; ++i)
        receive(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(world.player->plays, 513);
    receive("m1"); // still remembered
    EXPECT_EQ(world.player->plays, 513);
    receive("first"); // the 513th distinct key pushed it out
    EXPECT_EQ(world.player->plays, 514);

    // The same id in another conversation is another message.
    world.directory->groups.insert("@TGS#other", {{"active", "active", "@TGS#other", false}});
    // m2 of the first group is still remembered here, so the sound shows that the conversation is
    // part of the key.
    receive("m2", groupKey("@TGS#other"));
    EXPECT_EQ(world.player->plays, 515);
}

TEST_F(MessageSoundCoordinatorTest, OwnAndRecalledMessagesNeverSound)
{
    world.events.add(ImMessageReceived{ownText(groupKey("@TGS#team"), "own", 1000)});
    ImMessage recalled = *cachedText(groupKey("@TGS#team"), "gone", 1000);
    recalled.visibility = ImMessageVisibility::recalled;
    world.events.add(ImMessageReceived{makeImMessage(recalled)});
    world.events.add(ImMessageRecalled{"m1", groupKey("@TGS#team"), std::nullopt});
    settle();
    EXPECT_EQ(world.player->plays, 0);
    // These messages are dropped before any of the checks, so not even a suppressed result is
    // recorded for them.
    EXPECT_TRUE(world.results().isEmpty());
}

TEST_F(MessageSoundCoordinatorTest, TheGroupSwitchOffSuppressesGroupMessages)
{
    PushPreference preference;
    preference.groupMessageNotificationsEnabled = false;
    world.set(quietHoursValueProvider, preference);
    receive("g1");
    EXPECT_EQ(world.player->plays, 0);
    EXPECT_EQ(world.results().last(), QStringLiteral("preferencesSuppressed"));
}

TEST_F(MessageSoundCoordinatorTest, GoingToTheBackgroundDuringTheMuteLookupSilencesIt)
{
    // Keeps the group lookup open for a second, so the app can leave the foreground between the
    // message and the answer.
    world.directory->groupDelay = 1s;
    receive("g1");
    EXPECT_EQ(world.directory->groupFetches, 1);
    world.setForeground(false);
    advance(1s);
    EXPECT_EQ(world.player->plays, 0);
    // Going to the background also stops the player, whether or not a sound had started.
    EXPECT_GE(world.player->stops, 1);

    // Back in the foreground, the next message sounds.
    world.setForeground(true);
    receive("g2");
    EXPECT_EQ(world.player->plays, 1);
}

TEST_F(MessageSoundCoordinatorTest, StatesThatForbidASoundAreRecorded)
{
    // Each state is put back before the next one is set, so only one reason applies per message
    // and the recorded list follows the order a to d.
    world.set(soundSwitchValueProvider, false);
    receive("a");
    world.set(soundSwitchValueProvider, true);
    world.set(connectionProvider, ImConnectionState::reconnecting);
    receive("b");
    world.set(connectionProvider, ImConnectionState::connected);
    world.setForeground(false);
    receive("c");
    world.setForeground(true);
    world.set(soundSwitchLoadProvider, Loaded::failure);
    receive("d");
    EXPECT_EQ(world.results(), (QStringList{"soundDisabled", "notConnected", "foregroundSuppressed",
                                            "preferencesUnavailable"}));
    EXPECT_EQ(world.player->plays, 0);
}

TEST_F(MessageSoundCoordinatorTest, FailedQuietHoursAreRetriedAtMostEveryTenSeconds)
{
    world.set(quietHoursLoadProvider, Loaded::failure);
    settle();
    // Counted after settling, because changing the provider may itself cause a load.
    const int loads = world.quietHoursLoads();
    receive("a");
    EXPECT_EQ(world.results().last(), QStringLiteral("preferencesUnavailable"));
    EXPECT_EQ(world.quietHoursLoads(), loads + 1);
    receive("b");
    advance(9s);
    receive("c");
    EXPECT_EQ(world.quietHoursLoads(), loads + 1) << "within 10 seconds";
    // Ten seconds after the retry that message a caused, so message d may cause the next one.
    advance(1s);
    receive("d");
    EXPECT_EQ(world.quietHoursLoads(), loads + 2);
    EXPECT_EQ(world.player->plays, 0);
}

TEST_F(MessageSoundCoordinatorTest, ANewSessionForgetsWhatAlerted)
{
    receive("m1");
    // The new session belongs to another account. The remembered keys go with the old session, so
    // the same message id sounds a second time.
    world.container()
        .read(sessionStoreProvider.notifier())
        .setSession("a2", "r2", QStringLiteral("entry_home"), QStringLiteral("43"),
                    SessionStore::Persist::No, SessionStore::Authentication::StartsNew);
    settle();
    receive("m1");
    EXPECT_EQ(world.player->plays, 2);
}

TEST_F(MessageSoundCoordinatorTest, APlayerThatFailsIsRecorded)
{
    // The failure ends as a recorded result and does not escape from the coordinator.
    world.player->fail = true;
    receive("m1");
    EXPECT_EQ(world.results().last(), QStringLiteral("playbackFailed"));
}

} // namespace
