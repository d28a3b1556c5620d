#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <initializer_list>
#include <optional>

namespace orvat::groupjson {

// The lenient readings shared by every chat-group record. Each reader takes
// the value found (null when the key is missing or holds null), so a chain
// of keys composes: text(first(object, {"my_role", "role"}), "member").

// The value under `key`; null when missing or null.
const Json *at(const Json &object, const char *key);
// The first of `keys` whose value is present and not null.
const Json *first(const Json &object, std::initializer_list<const char *> keys);
// The object under `key`; any other value counts as an empty object.
const Json &nested(const Json &object, const char *key);

// The text form (numbers and booleans as their text), else `fallback`.
QString text(const Json *value, const QString &fallback = {});
// The text form; nothing when it is empty.
std::optional<QString> optionalText(const Json *value);
// A number or numeric text as a decimal integer; 0 otherwise.
qint64 integer(const Json *value);
// An ISO-8601 date-time; nothing when missing or unparsable.
std::optional<QDateTime> timestamp(const Json *value);
// Only the JSON literal true.
bool strictFlag(const Json *value);
// true, or a number equal to 1.
bool lenientFlag(const Json *value);

// The name a group shows: a name the service generated ("群聊(3人)") follows
// the current member count when that is above 0; any other name stays; an
// absent name is "社群".
QString shownGroupName(const Json *name, qint64 memberCount);

} // namespace orvat::groupjson
