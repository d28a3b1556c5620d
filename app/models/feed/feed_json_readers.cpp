/*
 * Turns loosely typed JSON members into Qt values, falling back instead of failing. A caller picks
 * a member with either or member, which return null or a pointer into the given object, and passes
 * it to a reader that accepts null. Integers go through the text form and parseWhole, images
 * through readText. The pointers stay valid only while the source JSON lives unchanged.
 */
#include "feed_json_readers.h"

#include <initializer_list>
#include <limits>

namespace orvat::feedjson {

namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

// A whole integer in `text`, as the service's other clients parse one.
std::optional<qint64> parseWhole(const QString &raw)
{
    const QString text = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    // The sign is consumed before the prefix, so "-0x10" reads -16. A bare "0x" leaves no digits
    // and is refused just below.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    // Accumulated negatively so that the smallest value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isBlank(c))
            return std::nullopt;
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. The division truncates
        // toward zero: with value -922337203685477580 in base 10, digit 8 passes and gives the
        // smallest qint64, while digit 9 is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The smallest value has no positive counterpart, so "9223372036854775808" is refused
        // although the same digits after a minus sign are accepted.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

const Json *either(const Json &object, const char *first, const char *second)
{
    if (!object.is_object())
        return nullptr;
    for (const char *key : {first, second}) {
        // Only absence or null moves on to the second key: with "has_more" false and "hasMore"
        // true, the false is returned.
        const auto found = object.find(key);
        if (found != object.end() && !found->is_null())
            return &*found;
    }
    return nullptr;
}

bool readBool(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() == 1.0;
    // The text must match exactly, so "true" and " 1" read false here.
    return value->is_string() && value->get_ref<const std::string &>() == "1";
}

qint64 readInt(const Json *value)
{
    return readNullableInt(value).value_or(0);
}

std::optional<qint64> readNullableInt(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return parseWhole(jsonValueText(*value));
}

std::optional<QString> readStringOrNull(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = jsonValueText(*value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString readText(const Json *value, const QString &fallback)
{
    if (!value || value->is_null())
        return fallback;
    return jsonValueText(*value);
}

QString readImage(const Json *value)
{
    return readText(value).trimmed();
}

const Json &readObject(const Json *value)
{
    static const Json empty = Json::object();
    // Both branches are lvalues of the same type, so no JSON is copied; the static object keeps
    // the fallback reference valid after the return.
    return value && value->is_object() ? *value : empty;
}

const Json *readObjectOrNull(const Json *value)
{
    if (!value || value->is_null())
        return nullptr;
    return &readObject(value);
}

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found != object.end() ? &*found : nullptr;
}

QString firstNonBlankImage(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        // A null, empty or blank member trims to an empty text, so the search goes on to the next
        // key.
        QString url = readImage(member(object, key));
        if (!url.isEmpty())
            return url;
    }
    return {};
}

} // namespace orvat::feedjson
