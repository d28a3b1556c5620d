#pragma once

#include "framework/json/json.h"

#include <QDateTime>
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
// The text form; `fallback` only when missing (an empty text stays empty).
QString text(const Json &object, const char *key, const QString &fallback);
// True for true, 1 and a value whose text form is "1"; "true" as text is false.
bool flag(const Json &object, const char *key);
// An ISO-8601 date-time; nothing when missing or unparsable.
std::optional<QDateTime> timestamp(const Json &object, const char *key);
// Whether the key holds a value (null counts as missing).
bool has(const Json &object, const char *key);

} // namespace orvat::notificationjson
