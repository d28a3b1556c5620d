/*
 * Looks up a key with field and hands the resulting pointer, null included, to the feed readers,
 * which settle how a value converts. textOrNull and dateTime test for absent and null themselves,
 * because they must answer nothing instead of a fallback.
 */
#include "creator_json_readers.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat::creatorjson {

const Json *field(const Json &object, const char *key)
{
    return feedjson::member(object, key);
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
    return feedjson::readText(field(object, key), fallback);
}

std::optional<QString> textOrNull(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return feedjson::readText(value);
}

std::optional<QDateTime> dateTime(const Json &object, const char *key)
{
    const Json *value = field(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // ISODateWithMs takes fractional seconds too; text that does not parse gives an invalid
    // QDateTime, which becomes nothing below.
    const QDateTime parsed = QDateTime::fromString(jsonValueText(*value), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// An object found under the key is returned by reference, so the result must not outlive the
// document passed in.
const Json &object(const Json &object, const char *key)
{
    return feedjson::readObject(field(object, key));
}

} // namespace orvat::creatorjson
