#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat::friendjson {

// The four lenient readings of the friend records. A key that is missing
// and a key holding null read alike.

// The value's text form (12 reads "12"), else `fallback`.
QString text(const Json &object, const char *key, const QString &fallback = {});
// The text form parsed as a whole decimal integer; 0 when missing, null or
// unparsable (5.0 reads 0).
qint64 strictNumber(const Json &object, const char *key);
// An integer as it is, another number truncated, a numeric text parsed;
// nothing otherwise.
std::optional<qint64> lenientNumber(const Json &object, const char *key);
// true for true, the number 1, "1" and "true".
bool flag(const Json &object, const char *key);
// An ISO-8601 time; nothing when missing or unparsable.
std::optional<QDateTime> time(const Json &object, const char *key);
// The value under `key`, else under `fallback` when the first is missing or null.
const Json *either(const Json &object, const char *key, const char *fallback);

} // namespace orvat::friendjson
