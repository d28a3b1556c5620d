/*
 * Reads single members of a JSON object leniently for the mine records. The readers all look their
 * key up through member() and turn a missing or unsuitable value into an absent, zero, false or
 * empty result, so callers need no checks of their own.
 */
#include "mine_json_values.h"

namespace orvat::mine_json {

namespace {

// A value that is not an object has no members, so the readers can be given any JSON value.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

std::optional<QString> text(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return jsonValueText(*value);
}

QString textOr(const Json &object, const char *key, const QString &fallback)
{
    return text(object, key).value_or(fallback);
}

qint64 integer(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return 0;
    if (value->is_number_integer()) {
        // An unsigned value above the qint64 range would change when converted, so it reads as 0.
        if (value->is_number_unsigned() && value->get<quint64>() > quint64(INT64_MAX))
            return 0;
        return value->get<qint64>();
    }
    if (!value->is_string())
        return 0;
    bool ok = false;
    // Surrounding white space is allowed: " 12 " reads as 12, while "1.5" and "" fail to convert
    // and give 0.
    const qint64 parsed = toQString(value->get_ref<const std::string &>()).trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

bool flag(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_string() &&
           toQString(value->get_ref<const std::string &>()).toLower() == QLatin1String("true");
}

const Json &object(const Json &object, const char *key)
{
    // Static, so that the returned reference stays valid after the call. A member that is found is
    // returned as a reference into the argument.
    static const Json empty = Json::object();
    const Json *value = member(object, key);
    return value && value->is_object() ? *value : empty;
}

// The pointers lead into the argument, which must outlive the list and stay unchanged while it is
// used.
QList<const Json *> objects(const Json &object, const char *key)
{
    QList<const Json *> list;
    const Json *value = member(object, key);
    if (!value || !value->is_array())
        return list;
    for (const Json &element : *value) {
        if (element.is_object())
            list.append(&element);
    }
    return list;
}

} // namespace orvat::mine_json
