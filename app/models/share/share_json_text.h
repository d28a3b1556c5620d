#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::sharejson {

// The share records' lenient reading: a member's plain text (strings as they
// are, numbers and booleans as written), nothing when absent or null.
std::optional<QString> plainText(const Json &object, const char *key);
// A decimal integer text, else 0.
qint64 integerOrZero(const std::optional<QString> &text);

} // namespace orvat::sharejson
