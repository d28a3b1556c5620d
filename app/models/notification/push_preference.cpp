#include "push_preference.h"

#include "app/core/json/api_decoders.h"

#include <limits>

namespace orvat {

namespace {

PushQuietMode quietModeOf(const nlohmann::json &object)
{
    const auto mode = object.find("quiet_mode");
    if (mode == object.end() || !mode->is_string())
        return PushQuietMode::disabled;
    const std::string &text = mode->get_ref<const std::string &>();
    if (text == "all_day")
        return PushQuietMode::allDay;
    if (text == "scheduled")
        return PushQuietMode::scheduled;
    return PushQuietMode::disabled;
}

std::optional<qint64> integerAt(const nlohmann::json &object, const char *key)
{
    const auto value = object.find(key);
    return value == object.end() ? std::nullopt : ApiDecoders::tryInteger(*value);
}

std::optional<int> minuteAt(const nlohmann::json &object, const char *key)
{
    const std::optional<qint64> minute = integerAt(object, key);
    if (!minute || *minute < std::numeric_limits<int>::min() ||
        *minute > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*minute);
}

bool switchAt(const nlohmann::json &object, const char *key)
{
    const auto value = object.find(key);
    return value == object.end() || !value->is_boolean() || value->get<bool>();
}

} // namespace

PushPreference PushPreference::fromJson(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    PushPreference preference;
    preference.quietMode = quietModeOf(object);
    preference.quietStartMinute = minuteAt(object, "quiet_start_minute");
    preference.quietEndMinute = minuteAt(object, "quiet_end_minute");
    if (const auto zone = object.find("timezone"); zone != object.end() && zone->is_string())
        preference.timezone = QString::fromStdString(zone->get<std::string>());
    preference.groupMessages = switchAt(object, "group_message_notifications_enabled");
    preference.friendRequests = switchAt(object, "friend_request_notifications_enabled");
    preference.groupAffairs = switchAt(object, "group_affairs_notifications_enabled");
    preference.version = integerAt(object, "version").value_or(0);
    return preference;
}

} // namespace orvat
