#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::appearancejson {

// The strict readers of the appearance records. Every broken rule throws the
// one ApiException (invalidResponse, "会员数据暂时无法读取，请重试").

[[noreturn]] void fail();
const Json &requireObject(const Json &value);
QString requiredText(const Json &object, const char *key);
// Text or null; a missing key is null too unless `required`.
std::optional<QString> textOrNull(const Json &object, const char *key, bool required);
bool requiredBool(const Json &object, const char *key);

} // namespace orvat::appearancejson
