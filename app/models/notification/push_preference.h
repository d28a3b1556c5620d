#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// API values "disabled", "all_day", "scheduled".
enum class PushQuietMode { disabled, allDay, scheduled };

QString pushQuietModeApiValue(PushQuietMode mode);

// The account's push preference: the quiet hours, the push switches (the
// message alerts read them too) and the record's version.
struct PushPreference
{
    PushQuietMode quietMode = PushQuietMode::disabled;
    // Minutes of the day; absent when not given.
    std::optional<int> quietStartMinute;
    std::optional<int> quietEndMinute;
    QString timezone = QStringLiteral("Asia/Shanghai");
    qint64 version = 0; // 0 when absent or not an integer
    bool groupMessageNotificationsEnabled = true;
    bool friendRequestNotificationsEnabled = true;
    bool groupAffairsNotificationsEnabled = true;
    // The service sent both social switches as booleans.
    bool socialSwitchesSupported = false;
    bool announcementActivityPushEnabled = true;
    bool accountSecurityPushEnabled = true;
    // The service sent both business switches as booleans.
    bool businessSwitchesSupported = false;

    // Lenient: an unknown mode is `disabled`, a switch is off only for the
    // boolean false. Fails with FormatException when `data` is no object.
    static PushPreference fromJson(const nlohmann::json &data);

    // "HH:MM", hours from the floor of minute / 60, minutes the non-negative rest.
    static QString formatMinute(int minute);
    // "未开启", "全天", or "每天 22:00–08:00"; a missing side reads "--:--".
    QString displayText() const;

    friend bool operator==(const PushPreference &, const PushPreference &) = default;
};

} // namespace orvat
