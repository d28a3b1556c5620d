#pragma once

#include "framework/json/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::ovuserjson {

// Readers of one member of an object, strict about type: a value of another
// type than the member allows fails with JsonTypeError naming `owner.key`.
// "Missing" and null are read alike.

QString requiredText(const Json &object, const char *owner, const char *key);
std::optional<QString> optionalText(const Json &object, const char *owner, const char *key);
bool flag(const Json &object, const char *owner, const char *key);
QStringList textList(const Json &object, const char *owner, const char *key);

// The member itself, or nullptr when it is missing or null.
const Json *present(const Json &object, const char *key);

// The owner must be a JSON object.
const Json &requireObject(const Json &value, const char *owner);

// Text or null, as the writers emit optional members.
OrderedJson textOrNull(const std::optional<QString> &text);

} // namespace orvat::ovuserjson
