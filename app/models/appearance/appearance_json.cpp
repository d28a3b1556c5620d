/*
 * Reads typed members out of a JSON object for the appearance decoders, sending every missing or
 * mistyped value through fail() so that they all surface as one exception.
 */
#include "appearance_json.h"

#include "app/core/errors/api_exception.h"

namespace orvat::appearancejson {

// Never returns, which is why the readers may dereference their iterator right after the check.
void fail()
{
    throw ApiException(ApiExceptionType::invalidResponse,
                       QStringLiteral("会员数据暂时无法读取，请重试"));
}

const Json &requireObject(const Json &value)
{
    if (!value.is_object())
        fail();
    return value;
}

QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        fail();
    return toQString(it->get<std::string>());
}

std::optional<QString> textOrNull(const Json &object, const char *key, bool required)
{
    // find() on a value that is no object also gives end(), so an optional key would quietly read
    // as null there. Callers run requireObject first.
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required)
            fail();
        return std::nullopt;
    }
    if (it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail();
    return toQString(it->get<std::string>());
}

bool requiredBool(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        fail();
    return it->get<bool>();
}

} // namespace orvat::appearancejson
