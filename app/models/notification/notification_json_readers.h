#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::notificationjson {

// The readings of the message-centre records; a missing key and null alike.

// The integer of the value's text form; nothing when missing, empty or no integer.
std::optional<qint64> optionalInteger(const Json &object, const char *key);
// As optionalInteger, 0 instead of nothing.
qint64 integer(const Json &object, const char *key);
// The text form; nothing when missing or empty (not trimmed).
std::optional<QString> optionalText(const Json &object, const char *key);

} // namespace orvat::notificationjson
