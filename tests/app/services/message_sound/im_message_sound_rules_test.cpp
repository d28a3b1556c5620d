/*
 * Checks the rules that decide whether an incoming message may sound: the quiet time calculation,
 * the filter for messages that count at all, and the mute lookup for groups and friends. The first
 * two are plain functions tested with tables of cases. The mute rules run in a simulated world
 * whose directory supplies groups, friend pages and mute settings. In these rules doubt means
 * silence: an unknown conversation or an incomplete setting blocks the sound, while a failed load
 * surfaces as an exception.
 */
#include "app/services/message_sound/im_message_sound_mutes.h"
#include "app/services/message_sound/im_message_sound_rules.h"
#include "message_sound_world.h"
#include "tests/app/services/chat_cache/chat_cache_messages.h"
#include "tests/support/event_drain.h"
#include "tests/support/run_task.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Bounds are minutes after local midnight: 1320 is 22 * 60, or 22:00, and 420 is 7 * 60, or 07:00.
// A missing bound stands for a setting that is incomplete.
PushPreference scheduled(std::optional<int> start, std::optional<int> end,
                         const QString &zone = QStringLiteral("Asia/Shanghai"))
{
    PushPreference preference;
    preference.quietMode = PushQuietMode::scheduled;
    preference.quietStartMinute = start;
    preference.quietEndMinute = end;
    preference.timezone = zone;
    return preference;
}

// Wraps the provider's shared future in a task of its own, so that thrownBy can run it and catch
// what it throws.
QCoro::Task<QList<ImMessageSoundFriend>> runFriends(Ref ref)
{
    const SharedTask<QList<ImMessageSoundFriend>> friends =
        ref.read(imMessageSoundFriendsProvider.future());
    co_return co_await friends;
}

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

TEST(MessageSoundQuietTimeTest, WindowsZonesAndBounds)
{
    PushPreference allDay;
    allDay.quietMode = PushQuietMode::allDay;
    struct Case
    {
        const char *what;
        PushPreference preference;
        const char *at; // UTC
        bool quiet;
    };
    // The start belongs to the window and the end does not: 14:00 UTC is 22:00 in Shanghai and
    // quiet, 23:00 UTC is 07:00 and not. A start later than the end runs over midnight. Equal
    // bounds, a missing end and an unknown zone all count as quiet.
    const Case cases[] = {
        {"disabled", PushPreference{}, "2026-01-15T15:30:00Z", false},
        {"all day", allDay, "2026-01-15T04:00:00Z", true},
        // 22:00 to 07:00 in Beijing time.
        {"23:30 local", scheduled(1320, 420), "2026-01-15T15:30:00Z", true},
        {"06:59 local", scheduled(1320, 420), "2026-01-15T22:59:00Z", true},
        {"07:00 local", scheduled(1320, 420), "2026-01-15T23:00:00Z", false},
        {"22:00 local", scheduled(1320, 420), "2026-01-15T14:00:00Z", true},
        {"21:59 local", scheduled(1320, 420), "2026-01-15T13:59:00Z", false},
        {"equal bounds", scheduled(600, 600), "2026-01-15T00:00:00Z", true},
        {"no end", scheduled(600, std::nullopt), "2026-01-15T00:00:00Z", true},
        {"a daytime window, at its start", scheduled(540, 1080, "UTC"), "2026-01-15T09:00:00Z",
         true},
        {"a daytime window, at its end", scheduled(540, 1080, "Etc/UTC"), "2026-01-15T18:00:00Z",
         false},
        // Any zone the system knows, in its own local time (23:30 in Berlin).
        {"Berlin at night", scheduled(1320, 420, "Europe/Berlin"), "2026-01-15T22:30:00Z", true},
        {"Berlin at noon", scheduled(1320, 420, "Europe/Berlin"), "2026-01-15T11:00:00Z", false},
        {"New York in summer", scheduled(1320, 420, "America/New_York"), "2026-07-01T03:30:00Z",
         true},
        {"an unknown zone", scheduled(1320, 420, "Mars/Olympus"), "2026-01-15T04:00:00Z", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isMessageSoundQuietTime(c.preference, utc(c.at)), c.quiet) << c.what;
}

TEST(MessageSoundCandidateTest, OnlyOthersOrdinaryMessagesAlert)
{
    const ImConversationKey key = groupKey("@TGS#g");
    // Starts from a message that does alert and changes one thing, so each case below fails or
    // passes for that reason alone.
    const auto with = [&](auto change) {
        ImMessage message = *cachedText(key, "m1", 1000);
        change(message);
        return message;
    };
    struct Case
    {
        const char *what;
        ImMessage message;
        bool candidate;
    };
    // An id of a single space counts as missing. The message id and the conversation target are
    // required, but a blank sender is allowed as long as the conversation is known.
    const Case cases[] = {
        {"received text", with([](ImMessage &) {}), true},
        {"received file", with([](ImMessage &m) { m.kind = ImMessageKind::file; }), true},
        {"own", with([](ImMessage &m) { m.mine = true; }), false},
        {"recalled", with([](ImMessage &m) { m.visibility = ImMessageVisibility::recalled; }),
         false},
        {"system", with([](ImMessage &m) { m.kind = ImMessageKind::system; }), false},
        {"unsupported", with([](ImMessage &m) { m.kind = ImMessageKind::unsupported; }), false},
        {"no provider id", with([](ImMessage &m) { m.providerMessageId = " "; }), false},
        {"blank conversation target", with([](ImMessage &m) { m.conversationKey.targetId = " "; }),
         false},
        {"blank sender, known conversation", with([](ImMessage &m) { m.senderImUserId = " "; }),
         true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isIncomingMessageSoundCandidate(c.message), c.candidate) << c.what;
}

class MessageAlertRulesTest : public ::testing::Test
{
protected:
    MessageAlertRulesTest()
    {
        // The spaces around the id are deliberate: the group must still match its conversation
        // after trimming.
        world.directory->groups.insert("@TGS#open", {{"active", "active", " @TGS#open ", false}});
        world.directory->groups.insert("@TGS#muted", {{"active", "active", "@TGS#muted", true}});
        world.directory->groups.insert("@TGS#left", {{"active", "left", "@TGS#left", false}});
        // Two pages joined by the cursor c1. im_twin appears under two user ids, once with spaces
        // around it, so the names only clash after trimming.
        world.directory->friendPages = {
            {{{7, "im_friend"}, {8, " im_twin "}, {9, "im_twin"}}, QStringLiteral("c1"), true},
            {{{10, "im_muted"}}, std::nullopt, false}};
        // Only friends 7 and 10 have a mute entry, which makes im_friend the one friend known to
        // be unmuted.
        world.directory->friendMutes = {{7, false}, {10, true}};
    }

    bool allowed(const ImConversationKey &key)
    {
        return runTask(allowIncomingMessageAlert(world.container().read(refProvider),
                                                 cachedText(key, "m1", 1000)));
    }

    // Hands out the container's Ref, which the rule functions need as an argument.
    static inline const Provider<Ref> refProvider{[](Ref &ref) { return ref; }};
    MessageSoundWorld world;
};

TEST_F(MessageAlertRulesTest, ConversationsAlertOnlyWhenKnownToBeUnmuted)
{
    EXPECT_TRUE(allowed(groupKey("@TGS#open")));
    EXPECT_TRUE(allowed(c2cKey("im_friend")));
    EXPECT_FALSE(allowed(groupKey("@TGS#muted")));
    EXPECT_FALSE(allowed(groupKey("@TGS#left"))) << "not an active member";
    // A group missing from the directory is refused rather than treated as unmuted, and a stranger
    // is handled the same way.
    EXPECT_FALSE(allowed(groupKey("@TGS#unknown")));
    EXPECT_FALSE(allowed(c2cKey("im_muted")));
    EXPECT_FALSE(allowed(c2cKey("im_stranger")));
}

TEST_F(MessageAlertRulesTest, TheGroupSwitchOffSilencesEveryGroup)
{
    PushPreference preference;
    preference.groupMessageNotificationsEnabled = false;
    world.set(quietHoursValueProvider, preference);
    EXPECT_FALSE(allowed(groupKey("@TGS#open")));
    // The switch covers groups only, so an unmuted friend still gets through.
    EXPECT_TRUE(allowed(c2cKey("im_friend")));
}

TEST_F(MessageAlertRulesTest, SettingsThatDoNotLoadFailTheCheck)
{
    // A load that succeeds without a preference gives a plain no, whereas a load that fails
    // throws.
    world.set(quietHoursValueProvider, std::nullopt);
    EXPECT_FALSE(allowed(c2cKey("im_friend"))) << "no preference";
    world.set(quietHoursLoadProvider, Loaded::failure);
    EXPECT_THROW(allowed(c2cKey("im_friend")), std::runtime_error);
    // Restored so that the next exception can come only from the group lookup. No group was asked
    // for earlier in this test, so that lookup has no answer to reuse.
    world.set(quietHoursLoadProvider, Loaded::value);
    world.directory->failGroups = true;
    EXPECT_THROW(allowed(groupKey("@TGS#open")), std::runtime_error);
    // With nothing loaded yet, the synchronous check says no.
    const Ref ref = world.container().read(refProvider);
    // This check cannot wait for a lookup, so a group not loaded yet is refused.
    EXPECT_FALSE(incomingMessageAlertAllowedNow(ref, *cachedText(groupKey("@TGS#new"), "m", 1)));
}

TEST_F(MessageAlertRulesTest, AFriendListedTwiceCountsAsMutedAndReloadsTheList)
{
    // The clash leaves it unclear which user id is meant, so neither entry may allow a sound.
    EXPECT_FALSE(allowed(c2cKey("im_twin")));
    const int fetched = world.directory->friendPageFetches;
    // One fetch per page; reading the list again adds two more and makes four.
    EXPECT_EQ(fetched, 2);
    drainUntilIdle(); // nothing holds the answer any more: it goes
    EXPECT_FALSE(allowed(c2cKey("im_twin")));
    EXPECT_EQ(world.directory->friendPageFetches, fetched + 2) << "read again";
}

TEST_F(MessageAlertRulesTest, AFriendListThatDoesNotAddUpFails)
{
    const Ref ref = world.container().read(refProvider);
    // The second page points back at the first one's cursor.
    world.directory->friendPages = {{{{7, "im_friend"}}, QStringLiteral("c1"), true},
                                    {{}, QStringLiteral("c1"), true}};
    // Following the repeated cursor would never reach an end, so the read has to fail instead of
    // looping or returning part of the list.
    const auto repeated = thrownBy<MessageSoundFriendListError>(runFriends(ref));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(QString::fromStdString(repeated->what()), QStringLiteral("好友身份映射未完整读取"));

    world.directory->friendPages = {{{}, std::nullopt, true}};
    // Makes the next run read the new page instead of meeting the earlier failure again.
    world.container().invalidate(imMessageSoundFriendsProvider);
    EXPECT_TRUE(thrownBy<MessageSoundFriendListError>(runFriends(ref))) << "more without a cursor";
}

} // namespace
