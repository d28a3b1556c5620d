/*
 * Turns the message enumerations into their names and back through one table per enumeration,
 * where a value's number is the index of its name.
 */
#include "im_message_enums.h"

#include <array>

namespace orvat {

namespace {
// Matches the whole name, case included: in the kind table "voice" is found at index 2 and becomes
// `ImMessageKind::voice`, while "Voice" or an unknown name gives no value.
template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<const char *, N> &names, const QString &name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

// The tables must follow the declaration order of their enumerations: a value inserted in the
// middle without its name here would shift the names after it, and one added at the end would
// index past the table.
constexpr std::array<const char *, 6> kKindNames{"text", "image",  "voice",
                                                 "file", "system", "unsupported"};
constexpr std::array<const char *, 4> kDeliveryNames{"sending", "sent", "failed", "unknown"};
constexpr std::array<const char *, 2> kVisibilityNames{"normal", "recalled"};
constexpr std::array<const char *, 3> kCaptureEventNames{"screenshot", "recordingStarted",
                                                         "recordingStopped"};
} // namespace

QString imMessageKindName(ImMessageKind kind)
{
    return QLatin1String(kKindNames[static_cast<std::size_t>(kind)]);
}

std::optional<ImMessageKind> imMessageKindFromName(const QString &name)
{
    return fromName<ImMessageKind>(kKindNames, name);
}

QString imMessageDeliveryStateName(ImMessageDeliveryState state)
{
    return QLatin1String(kDeliveryNames[static_cast<std::size_t>(state)]);
}

std::optional<ImMessageDeliveryState> imMessageDeliveryStateFromName(const QString &name)
{
    return fromName<ImMessageDeliveryState>(kDeliveryNames, name);
}

QString imMessageVisibilityName(ImMessageVisibility visibility)
{
    return QLatin1String(kVisibilityNames[static_cast<std::size_t>(visibility)]);
}

std::optional<ImMessageVisibility> imMessageVisibilityFromName(const QString &name)
{
    return fromName<ImMessageVisibility>(kVisibilityNames, name);
}

QString imGroupCaptureEventTypeName(ImGroupCaptureEventType type)
{
    return QLatin1String(kCaptureEventNames[static_cast<std::size_t>(type)]);
}

} // namespace orvat
