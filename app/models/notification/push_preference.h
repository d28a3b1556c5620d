#pragma once

#include <QString>
#include <optional>

namespace orvat {

enum class PushQuietMode { disabled, allDay, scheduled };

// The account's push preference, as far as the message alert sounds read it:
// the quiet hours and the per-kind switches. The push settings own the record
// (its version, the other switches and the decoding join it there).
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

    friend bool operator==(const PushPreference &, const PushPreference &) = default;
};

} // namespace orvat
