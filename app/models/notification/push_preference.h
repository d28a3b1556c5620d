#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

enum class PushQuietMode { disabled, allDay, scheduled };

// The account's push preference: the quiet hours, the per-kind switches the
// message alerts read, and the record's version.
struct PushPreference
{
    PushQuietMode quietMode = PushQuietMode::disabled;
    // Minutes of the day; absent when not given.
    std::optional<int> quietStartMinute;
    std::optional<int> quietEndMinute;
    QString timezone = QStringLiteral("Asia/Shanghai");
    bool groupMessages = true;
    bool friendRequests = true;
    bool groupAffairs = true;
    qint64 version = 0; // 0 when absent or not an integer

    // Lenient: an unknown mode is `disabled`, a switch is off only for the
    // boolean false. Fails with FormatException when `data` is no object.
    static PushPreference fromJson(const nlohmann::json &data);

    friend bool operator==(const PushPreference &, const PushPreference &) = default;
};

} // namespace orvat
