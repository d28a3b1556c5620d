#pragma once

#include "framework/json/json.h"

#include <QString>
#include <initializer_list>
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
// The text form, or `fallback` when absent or null.
QString readText(const Json *value, const QString &fallback = {});
// The text form trimmed; empty when absent or null.
QString readImage(const Json *value);
// The value when it is an object, else a shared empty object.
const Json &readObject(const Json *value);
// Null when absent or null, else readObject of it (so a text gives an empty
// object, not null).
const Json *readObjectOrNull(const Json *value);

// The member `key` of `object`; null when `object` is no object or lacks it.
// A member holding JSON null is returned: the readers treat it as absent.
const Json *member(const Json &object, const char *key);
// readImage of the first of `keys` in `object` that is not blank; empty when
// none is.
QString firstNonBlankImage(const Json &object, std::initializer_list<const char *> keys);

} // namespace orvat::feedjson
