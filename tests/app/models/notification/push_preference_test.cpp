/*
 * Pins down how a push preference is decoded from JSON, how its quiet hours read as display text,
 * and which text each quiet mode has for the API. The decode tests pass a small JSON object to
 * PushPreference::fromJson and compare fields, so keys left out of a case exercise the defaults.
 * Bad values inside an object are expected to fall back without an error, while a root that is an
 * array throws FormatException. The text test works on a preference built by hand, with no JSON
 * involved.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/notification/push_preference.h"

#include <gtest/gtest.h>

using namespace orvat;
using Json = nlohmann::json;

TEST(PushPreference, ReadsTheRecordTheServiceSends)
{
    // One minute comes as a number and the other as text, and both must decode to integers. 1320
    // is 22 * 60, so 22:00, and 480 is 08:00. Within each pair of related switches one is true and
    // the other false, so mixing up their keys fails an expectation below.
    const PushPreference preference = PushPreference::fromJson({
        {"quiet_mode", "scheduled"},
        {"quiet_start_minute", 1320},
        {"quiet_end_minute", "480"},
        {"timezone", "UTC"},
        {"version", 7},
        {"group_message_notifications_enabled", false},
        {"friend_request_notifications_enabled", true},
        {"group_affairs_notifications_enabled", false},
        {"announcement_activity_push_enabled", false},
        {"account_security_push_enabled", true},
    });
    EXPECT_EQ(preference.quietMode, PushQuietMode::scheduled);
    EXPECT_EQ(preference.quietStartMinute, 1320);
    EXPECT_EQ(preference.quietEndMinute, 480);
    EXPECT_EQ(preference.timezone, QStringLiteral("UTC"));
    EXPECT_EQ(preference.version, 7);
    EXPECT_FALSE(preference.groupMessageNotificationsEnabled);
    EXPECT_TRUE(preference.friendRequestNotificationsEnabled);
    EXPECT_FALSE(preference.groupAffairsNotificationsEnabled);
    EXPECT_FALSE(preference.announcementActivityPushEnabled);
    EXPECT_TRUE(preference.accountSecurityPushEnabled);
    EXPECT_TRUE(preference.socialSwitchesSupported);
    EXPECT_TRUE(preference.businessSwitchesSupported);
}

TEST(PushPreference, FallsBackToTheDefaultsLeniently)
{
    // Ties the decoder's fallbacks to the member defaults: changing a default on one side only
    // breaks this equality.
    EXPECT_EQ(PushPreference::fromJson(Json::object()), PushPreference{});

    struct Case
    {
        const char *what;
        Json data;
        PushQuietMode mode;
        std::optional<int> start;
        qint64 version;
        bool groupMessages;
    };
    // A wrong value costs only its own field. An unknown or non-text mode becomes disabled, 90.7
    // is cut to 90 and not rounded to 91, and an unreadable minute stays empty instead of becoming
    // 0, which would mean midnight. The switch cases expect true because 0 and null are not the
    // JSON value false; converting numbers to booleans would silently turn the notifications off.
    const Case cases[] = {
        {"all day", {{"quiet_mode", "all_day"}}, PushQuietMode::allDay, std::nullopt, 0, true},
        {"unknown mode", {{"quiet_mode", "night"}}, PushQuietMode::disabled, std::nullopt, 0, true},
        {"mode not text", {{"quiet_mode", 1}}, PushQuietMode::disabled, std::nullopt, 0, true},
        {"fractional minute", {{"quiet_start_minute", 90.7}}, PushQuietMode::disabled, 90, 0, true},
        {"null minute",
         {{"quiet_start_minute", nullptr}},
         PushQuietMode::disabled,
         std::nullopt,
         0,
         true},
        {"unparsable minute",
         {{"quiet_start_minute", "later"}},
         PushQuietMode::disabled,
         std::nullopt,
         0,
         true},
        {"version as text", {{"version", "12"}}, PushQuietMode::disabled, std::nullopt, 12, true},
        {"version not a number",
         {{"version", "v2"}},
         PushQuietMode::disabled,
         std::nullopt,
         0,
         true},
        {"switch as 0",
         {{"group_message_notifications_enabled", 0}},
         PushQuietMode::disabled,
         std::nullopt,
         0,
         true},
        {"switch as null",
         {{"group_message_notifications_enabled", nullptr}},
         PushQuietMode::disabled,
         std::nullopt,
         0,
         true},
    };
    for (const Case &c : cases) {
        // Names the failing row, as every row shares the same expectation lines.
        SCOPED_TRACE(c.what);
        const PushPreference preference = PushPreference::fromJson(c.data);
        EXPECT_EQ(preference.quietMode, c.mode);
        EXPECT_EQ(preference.quietStartMinute, c.start);
        EXPECT_EQ(preference.version, c.version);
        EXPECT_EQ(preference.groupMessageNotificationsEnabled, c.groupMessages);
        // No row supplies a timezone, so each pass checks the default one.
        EXPECT_EQ(preference.timezone, QStringLiteral("Asia/Shanghai"));
    }
    EXPECT_THROW(PushPreference::fromJson(Json::array()), FormatException);
}

TEST(PushPreference, SwitchesAreOnUnlessFalseAndSupportedOnlyWhenBothAreBooleans)
{
    const PushPreference bare = PushPreference::fromJson(Json::object());
    EXPECT_TRUE(bare.groupMessageNotificationsEnabled);
    EXPECT_TRUE(bare.friendRequestNotificationsEnabled);
    EXPECT_TRUE(bare.groupAffairsNotificationsEnabled);
    EXPECT_TRUE(bare.announcementActivityPushEnabled);
    EXPECT_TRUE(bare.accountSecurityPushEnabled);
    EXPECT_FALSE(bare.socialSwitchesSupported);
    EXPECT_FALSE(bare.businessSwitchesSupported);

    struct Case
    {
        const char *what;
        Json data;
        bool social;
        bool business;
    };
    // Support depends on the type of both values in a pair, not on whether the switches are on.
    // The pair false and true counts as supported, while false and 0 does not, nor does true with
    // the text "true". The two pairs are judged apart: a complete social pair leaves business
    // unsupported, and the reverse.
    const Case cases[] = {
        {"one social flag",
         {{"friend_request_notifications_enabled", false}},
         false,
         false},
        {"a social flag as 0",
         {{"friend_request_notifications_enabled", false},
          {"group_affairs_notifications_enabled", 0}},
         false,
         false},
        {"both social flags",
         {{"friend_request_notifications_enabled", false},
          {"group_affairs_notifications_enabled", true}},
         true,
         false},
        {"a business flag as text",
         {{"announcement_activity_push_enabled", true},
          {"account_security_push_enabled", "true"}},
         false,
         false},
        {"both business flags",
         {{"announcement_activity_push_enabled", true}, {"account_security_push_enabled", false}},
         false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PushPreference preference = PushPreference::fromJson(c.data);
        EXPECT_EQ(preference.socialSwitchesSupported, c.social);
        EXPECT_EQ(preference.businessSwitchesSupported, c.business);
    }
}

TEST(PushPreference, MinutesReadAsClockTimesAndTheModeAsText)
{
    // The hour is the minute divided by 60 and the rest follows the colon, both padded to two
    // digits: 65 is 1 * 60 + 5, giving "01:05". 1439 is the last minute of a day.
    const struct
    {
        int minute;
        const char *text;
    } minutes[] = {{0, "00:00"}, {1439, "23:59"}, {1320, "22:00"}, {65, "01:05"}, {-1, "-01:59"}};
    for (const auto &c : minutes)
        EXPECT_EQ(PushPreference::formatMinute(c.minute), QString::fromUtf8(c.text)) << c.minute;

    // The steps build on one object, so their order matters. The last text still needs the mode
    // and the start minute set before it, and shows dashes only for the end that was reset.
    PushPreference preference;
    EXPECT_EQ(preference.displayText(), QStringLiteral("未开启"));
    preference.quietMode = PushQuietMode::allDay;
    EXPECT_EQ(preference.displayText(), QStringLiteral("全天"));
    preference.quietMode = PushQuietMode::scheduled;
    preference.quietStartMinute = 1320;
    preference.quietEndMinute = 480;
    EXPECT_EQ(preference.displayText(), QStringLiteral("每天 22:00–08:00"));
    // The service may send "scheduled" without a readable minute.
    preference.quietEndMinute.reset();
    EXPECT_EQ(preference.displayText(), QStringLiteral("每天 22:00–--:--"));

    // The decode tests feed in the same "all_day" and "scheduled" spellings, so a change here must
    // be made on the reading side too, or a saved mode would come back as disabled.
    EXPECT_EQ(pushQuietModeApiValue(PushQuietMode::disabled), QStringLiteral("disabled"));
    EXPECT_EQ(pushQuietModeApiValue(PushQuietMode::allDay), QStringLiteral("all_day"));
    EXPECT_EQ(pushQuietModeApiValue(PushQuietMode::scheduled), QStringLiteral("scheduled"));
}
