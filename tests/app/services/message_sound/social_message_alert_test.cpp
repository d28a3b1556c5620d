/*
 * Checks what a social alert tells its caller and when it makes a sound. Each test changes
 * settings, foreground state or virtual time in the world, calls notify and then looks at the
 * answer, the play count and the recorded outcome. An answer of true asks the caller to show a
 * notification, false asks for none, and an empty one means the alert was suppressed, stale or
 * failed to play.
 */
#include "app/services/message_sound/social_message_alert.h"
#include "message_sound_world.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

class SocialMessageAlertTest : public ::testing::Test
{
protected:
    // The callback handed to the alert reports whether the caller is still current; here it gives
    // a fixed answer. An exception from the task reaches the test.
    std::optional<bool> notify(const QString &category, bool current = true)
    {
        const auto alert = world.container().read(socialMessageAlertProvider);
        return runTask(alert->notify(category, [current] { return current; }));
    }

    MessageSoundWorld world;
};

TEST_F(SocialMessageAlertTest, InTheForegroundItPlaysAtMostOnceASecond)
{
    EXPECT_EQ(notify("friend"), false);
    EXPECT_EQ(world.player->plays, 1);
    EXPECT_EQ(world.results().last(), QStringLiteral("playbackRequested"));
    EXPECT_EQ(notify("group"), false);
    EXPECT_EQ(world.player->plays, 1) << "throttled";
    advanceClock(world.clock, 1s);
    EXPECT_EQ(notify("group"), false);
    EXPECT_EQ(world.player->plays, 2);
}

TEST_F(SocialMessageAlertTest, InTheBackgroundItAsksForANotificationInstead)
{
    world.setForeground(false);
    EXPECT_EQ(notify("friend"), true);
    // The limit holds in the background too: the second request within the same second asks for no
    // notification.
    EXPECT_EQ(notify("friend"), false);
    EXPECT_EQ(world.player->plays, 0);
}

TEST_F(SocialMessageAlertTest, SettingsDecideWhetherAnythingHappens)
{
    PushPreference noFriends;
    noFriends.friendRequestNotificationsEnabled = false;
    world.set(quietHoursValueProvider, noFriends);
    EXPECT_EQ(notify("friend"), std::nullopt);
    EXPECT_EQ(world.results().last(), QStringLiteral("preferencesSuppressed"));
    EXPECT_EQ(notify("group"), false) << "group affairs stay on";

    PushPreference allDay;
    allDay.quietMode = PushQuietMode::allDay;
    world.set(quietHoursValueProvider, allDay);
    // Moves past the one-second limit left by the group alert above, so the empty answer comes
    // from quiet mode and not from throttling.
    advanceClock(world.clock, 1s);
    EXPECT_EQ(notify("group"), std::nullopt);

    world.set(quietHoursValueProvider, PushPreference{});
    world.set(soundSwitchValueProvider, false);
    EXPECT_EQ(notify("group"), false);
    world.setForeground(false);
    EXPECT_EQ(notify("group"), false) << "the sound switch also holds back notifications";
    // The single play is the group alert made while only friend requests were off.
    EXPECT_EQ(world.player->plays, 1);
}

TEST_F(SocialMessageAlertTest, AStaleCallerOrAFailingLoadGetsNothing)
{
    EXPECT_EQ(notify("friend", false), std::nullopt);
    world.set(soundSwitchLoadProvider, Loaded::failure);
    // A setting that fails to load throws to the caller, whereas a failing player below is caught
    // and recorded.
    EXPECT_THROW(notify("friend"), std::runtime_error);
    world.set(soundSwitchLoadProvider, Loaded::value);
    world.player->fail = true;
    EXPECT_EQ(notify("friend"), std::nullopt);
    EXPECT_EQ(world.results().last(), QStringLiteral("playbackFailed"));
}

} // namespace
