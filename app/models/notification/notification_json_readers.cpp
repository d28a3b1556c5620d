#include "notification_json_readers.h"

#include "app/core/json/api_decoders.h"

namespace orvat::notificationjson {

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return std::nullopt;
    const QString text = jsonValueText(*value);
    if (text.isEmpty())
        return std::nullopt;
    // Through the text form, so a number with a fraction is no integer.
    return ApiDecoders::tryInteger(Json(text.toStdString()));
}

qint64 integer(const Json &object, const char *key)
{
    return optionalInteger(object, key).value_or(0);
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return std::nullopt;
    const QString text = jsonValueText(*value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace orvat::notificationjson
