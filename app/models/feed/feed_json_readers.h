#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::feedjson {

// The lenient readers of the content area's read models: a missing or
// mistyped value never fails, it falls back. "Text form" is the value's
// ordinary text (12 reads "12", true reads "true").

// The value under `first`, else under `second`: the second key is read only
// when the first is absent or null. Null when neither holds a value.
const Json *either(const Json &object, const char *first, const char *second);

// true for the boolean true, a number equal to 1, or the text form "1".
bool readBool(const Json *value);
// The text form parsed as a whole integer (blanks around it, a sign and a
// "0x" prefix allowed); 0 when that fails, so 2.0 reads 0.
qint64 readInt(const Json *value);
// As readInt, but nothing when absent or unparsable.
std::optional<qint64> readNullableInt(const Json *value);
// The text form; nothing when absent, null or empty. Blanks are kept.
std::optional<QString> readStringOrNull(const Json *value);

} // namespace orvat::feedjson
