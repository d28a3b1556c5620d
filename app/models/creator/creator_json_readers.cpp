#include "creator_json_readers.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat::creatorjson {

const Json *field(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

qint64 integer(const Json &object, const char *key)
{
    return feedjson::readInt(field(object, key));
}

std::optional<qint64> nullableInteger(const Json &object, const char *key)
{
    return feedjson::readNullableInt(field(object, key));
}

bool flag(const Json &object, const char *key)
{
    return feedjson::readBool(field(object, key));
}

QString text(const Json &object, const char *key, const QString &fallback)
{
    return textOrNull(object, key).value_or(fallback);
}

std::optional<QString> textOrNull(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return jsonValueText(*value);
}

std::optional<QDateTime> dateTime(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(jsonValueText(*value), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

const Json &object(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const Json *value = field(object, key);
    return value && value->is_object() ? *value : empty;
}

} // namespace orvat::creatorjson
