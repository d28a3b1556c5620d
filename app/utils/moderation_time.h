#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The short time of moderation screens in the device's local time,
// "2024-03-05 08:07" (the year unpadded); empty for no date.
QString moderationTime(std::optional<QDateTime> time);

} // namespace orvat
