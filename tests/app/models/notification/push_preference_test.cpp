#include "app/core/errors/format_exception.h"
#include "app/models/notification/push_preference.h"

#include <gtest/gtest.h>

using namespace orvat;
using Json = nlohmann::json;

TEST(PushPreference, ReadsTheRecordTheServiceSends)
{
    const PushPreference preference = PushPreference::fromJson({
        {"quiet_mode", "scheduled"},
        {"quiet_start_minute", 1320},
        {"quiet_end_minute", "480"},
        {"timezone", "UTC"},
        {"version", 7},
        {"group_message_notifications_enabled", false},
        {"friend_request_notifications_enabled", true},
        {"group_affairs_notifications_enabled", false},
    });
    EXPECT_EQ(preference.quietMode, PushQuietMode::scheduled);
    EXPECT_EQ(preference.quietStartMinute, 1320);
    EXPECT_EQ(preference.quietEndMinute, 480);
    EXPECT_EQ(preference.timezone, QStringLiteral("UTC"));
    EXPECT_EQ(preference.version, 7);
    EXPECT_FALSE(preference.groupMessages);
    EXPECT_TRUE(preference.friendRequests);
    EXPECT_FALSE(preference.groupAffairs);
}

TEST(PushPreference, FallsBackToTheDefaultsLeniently)
{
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
        SCOPED_TRACE(c.what);
        const PushPreference preference = PushPreference::fromJson(c.data);
        EXPECT_EQ(preference.quietMode, c.mode);
        EXPECT_EQ(preference.quietStartMinute, c.start);
        EXPECT_EQ(preference.version, c.version);
        EXPECT_EQ(preference.groupMessages, c.groupMessages);
        EXPECT_EQ(preference.timezone, QStringLiteral("Asia/Shanghai"));
    }
    EXPECT_THROW(PushPreference::fromJson(Json::array()), FormatException);
}
