/*
 * Reads single fields leniently for the notification decoders. Most values go through their text
 * form, so a number and the same number sent as text read alike. The readers that use at() ask
 * has() first, because at() on a constant object throws for a missing key.
 */
#include "notification_json_readers.h"

#include "app/core/json/api_decoders.h"
#include "framework/time/iso_date_time.h"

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
    // Missing, malformed and a real 0 all come out as 0; optionalInteger keeps the first two apart
    // from the last.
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

QString text(const Json &object, const char *key, const QString &fallback)
{
    return has(object, key) ? jsonValueText(object.at(key)) : fallback;
}

bool flag(const Json &object, const char *key)
{
    if (!has(object, key))
        return false;
    // Booleans are answered before the text comparison, which accepts only "1", so 2 is false.
    const Json &value = object.at(key);
    if (value.is_boolean())
        return value.get<bool>();
    return jsonValueText(value) == QStringLiteral("1");
}

std::optional<QDateTime> timestamp(const Json &object, const char *key)
{
    return has(object, key) ? IsoDateTime::parse(jsonValueText(object.at(key))) : std::nullopt;
}

bool has(const Json &object, const char *key)
{
    // The type test makes input that is no object count as having no keys.
    if (!object.is_object())
        return false;
    const auto value = object.find(key);
    return value != object.end() && !value->is_null();
}

} // namespace orvat::notificationjson
