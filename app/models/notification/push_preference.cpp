/*
 * Decodes the push preference and turns its quiet hours into API and display text. Small helpers
 * read each field by its JSON type and fall back without failing, so only input that is no object
 * stops the decoding. Whether a switch was really sent is recorded apart from its value, since a
 * missing switch reads as on.
 */
#include "push_preference.h"

#include "app/core/json/api_decoders.h"

#include <limits>

namespace orvat {

namespace {

PushQuietMode quietModeOf(const nlohmann::json &object)
{
    const auto mode = object.find("quiet_mode");
    // get_ref throws on another type, so the string test has to come first. The comparisons below
    // are exact, and "ALL_DAY" would read as disabled.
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
    // The bounds are those of int, checked before the cast, not those of a day: 1500 is kept,
    // 5000000000 is dropped.
    if (!minute || *minute < std::numeric_limits<int>::min() ||
        *minute > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*minute);
}

bool switchAt(const nlohmann::json &object, const char *key)
{
    const auto value = object.find(key);
    // The order matters: the value is read only once it is known to be a boolean. Missing, null or
    // the text "false" all leave the switch on.
    return value == object.end() || !value->is_boolean() || value->get<bool>();
}

// Tells a sent switch from the default of switchAt; a sent false counts as present too.
bool isBooleanAt(const nlohmann::json &object, const char *key)
{
    const auto value = object.find(key);
    return value != object.end() && value->is_boolean();
}

} // namespace

QString pushQuietModeApiValue(PushQuietMode mode)
{
    // Gives back the words quietModeOf reads, so the two must change together. Without a default
    // case, compilers can warn when a new mode is not handled here.
    switch (mode) {
    case PushQuietMode::allDay:
        return QStringLiteral("all_day");
    case PushQuietMode::scheduled:
        return QStringLiteral("scheduled");
    case PushQuietMode::disabled:
        break;
    }
    return QStringLiteral("disabled");
}

PushPreference PushPreference::fromJson(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    PushPreference preference;
    preference.quietMode = quietModeOf(object);
    preference.quietStartMinute = minuteAt(object, "quiet_start_minute");
    preference.quietEndMinute = minuteAt(object, "quiet_end_minute");
    // A missing or non-string zone keeps the default, while an empty string replaces it.
    if (const auto zone = object.find("timezone"); zone != object.end() && zone->is_string())
        preference.timezone = QString::fromStdString(zone->get<std::string>());
    preference.version = integerAt(object, "version").value_or(0);
    preference.groupMessageNotificationsEnabled =
        switchAt(object, "group_message_notifications_enabled");
    preference.friendRequestNotificationsEnabled =
        switchAt(object, "friend_request_notifications_enabled");
    preference.groupAffairsNotificationsEnabled =
        switchAt(object, "group_affairs_notifications_enabled");
    // Both keys must be booleans; if one is missing, the pair counts as unsupported although both
    // switches may read as on.
    preference.socialSwitchesSupported =
        isBooleanAt(object, "friend_request_notifications_enabled") &&
        isBooleanAt(object, "group_affairs_notifications_enabled");
    preference.announcementActivityPushEnabled =
        switchAt(object, "announcement_activity_push_enabled");
    preference.accountSecurityPushEnabled = switchAt(object, "account_security_push_enabled");
    preference.businessSwitchesSupported = isBooleanAt(object, "announcement_activity_push_enabled") &&
                                           isBooleanAt(object, "account_security_push_enabled");
    return preference;
}

QString PushPreference::formatMinute(int minute)
{
    // Floor division, so a negative minute still gives a non-negative rest.
    int hour = minute / 60;
    int rest = minute % 60;
    // C++ division rounds toward zero, so -30 gives hour 0 and rest -30; the correction makes that
    // -1 and 30, shown as "-01:30". 1320 needs none and gives "22:00".
    if (rest < 0) {
        rest += 60;
        hour -= 1;
    }
    // The minus sign is written apart from the padded number so that the zero comes after it.
    const QString hourText = hour < 0 ? QStringLiteral("-%1").arg(-hour, 2, 10, QLatin1Char('0'))
                                      : QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    return hourText + QLatin1Char(':') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QString PushPreference::displayText() const
{
    switch (quietMode) {
    case PushQuietMode::allDay:
        return QStringLiteral("全天");
    case PushQuietMode::scheduled: {
        // A scheduled record without a minute still shows, with a blank side.
        const QString blank = QStringLiteral("--:--");
        const QString start = quietStartMinute ? formatMinute(*quietStartMinute) : blank;
        const QString end = quietEndMinute ? formatMinute(*quietEndMinute) : blank;
        return QStringLiteral("每天 ") + start + QStringLiteral("–") + end;
    }
    case PushQuietMode::disabled:
        break;
    }
    return QStringLiteral("未开启");
}

} // namespace orvat
