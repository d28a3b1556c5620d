#pragma once

#include <QDateTime>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace orvat {

// Reads a server time of a post or comment as local time. "<key>_utc" wins
// when it is text with an explicit zone (Z, ±hh:mm or ±hhmm); otherwise "<key>"
// is read as an ISO 8601 date-time, one without a zone being local already.
// Nothing when neither gives a valid date-time.
std::optional<QDateTime> postResponseTime(const nlohmann::json &map, const std::string &key);


} // namespace orvat
