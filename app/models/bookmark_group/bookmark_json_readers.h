#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::bookmarkjson {

// The strict readers the bookmark group records share. Each throws
// FormatException with the text the feature's decoding rules give.

// A non-empty text, else "必需标识或名称缺失".
QString requiredText(const Json &object, const char *key);
// A text, or nothing for a missing key or null; any other type throws
// "必需标识或名称缺失".
std::optional<QString> optionalText(const Json &object, const char *key);
// A JSON boolean, else "响应 data 必须是布尔值".
bool requiredBool(const Json &object, const char *key);
// The lenient integer reader; a missing key fails like a wrong type.
qint64 requiredInteger(const Json &object, const char *key);
// Nothing for a missing key or null.
std::optional<qint64> optionalInteger(const Json &object, const char *key);

} // namespace orvat::bookmarkjson
