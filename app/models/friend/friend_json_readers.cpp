/*
 * Reads single members of friend records, with lookups going through valueAt so that a non-object,
 * a missing key and a null all look the same. The readers then differ in how much they accept,
 * above all the two number readers.
 */
#include "friend_json_readers.h"

#include "app/core/json/api_decoders.h"
#include "framework/time/iso_date_time.h"

namespace orvat::friendjson {

namespace {

const Json *valueAt(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

} // namespace

QString text(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = valueAt(object, key);
    return value ? jsonValueText(*value) : fallback;
}

qint64 strictNumber(const Json &object, const char *key)
{
    const Json *value = valueAt(object, key);
    if (!value)
        return 0;
    // Through the text form, so that a number with a fraction never counts.
    return ApiDecoders::tryInteger(Json(jsonValueText(*value).toStdString())).value_or(0);
}

std::optional<qint64> lenientNumber(const Json &object, const char *key)
{
    const Json *value = valueAt(object, key);
    // The JSON value is passed on unconverted, so 5.9 gives 5, where strictNumber gives 0.
    return value ? ApiDecoders::tryInteger(*value) : std::nullopt;
}

bool flag(const Json &object, const char *key)
{
    const Json *value = valueAt(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 1.0;
    if (value->is_string()) {
        const std::string &raw = value->get_ref<const std::string &>();
        // An exact comparison: "TRUE" and " 1" read false.
        return raw == "1" || raw == "true";
    }
    return false;
}

std::optional<QDateTime> time(const Json &object, const char *key)
{
    const Json *value = valueAt(object, key);
    return value ? IsoDateTime::parse(jsonValueText(*value)) : std::nullopt;
}

const Json *either(const Json &object, const char *key, const char *fallback)
{
    const Json *value = valueAt(object, key);
    // An empty text under the first key counts as a value and hides the fallback key.
    return value ? value : valueAt(object, fallback);
}

} // namespace orvat::friendjson
