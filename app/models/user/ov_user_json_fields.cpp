/*
 * Holds the type checks shared by the user models' JSON readers. The readers look a member up
 * through present(), which makes missing and null the same, then either fall back to an empty
 * value or throw through wrongType(). They expect an object that has already passed
 * requireObject().
 */
#include "ov_user_json_fields.h"

#include "app/core/errors/format_exception.h"

namespace orvat::ovuserjson {

namespace {
// Never returns, which the readers count on: they use the value straight after the check that
// calls this.
[[noreturn]] void wrongType(const char *owner, const char *key, const char *expected)
{
    throw JsonTypeError(
        QStringLiteral("%1.%2 must be %3")
            .arg(QLatin1String(owner), QLatin1String(key), QLatin1String(expected)));
}
} // namespace

// The pointer refers into the object itself, so it is good only while that object lives and is not
// changed.
const Json *present(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json &requireObject(const Json &value, const char *owner)
{
    if (!value.is_object())
        throw JsonTypeError(QStringLiteral("%1 must be an object").arg(QLatin1String(owner)));
    return value;
}

QString requiredText(const Json &object, const char *owner, const char *key)
{
    const Json *value = present(object, key);
    // Empty text passes: "" is a value here, while missing, null and a number such as 5 fail
    // alike.
    if (!value || !value->is_string())
        wrongType(owner, key, "text");
    return toQString(value->get_ref<const std::string &>());
}

std::optional<QString> optionalText(const Json &object, const char *owner, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(owner, key, "text or null");
    return toQString(value->get_ref<const std::string &>());
}

bool flag(const Json &object, const char *owner, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return false;
    // No conversion is made, so 1 and "true" fail and do not count as true.
    if (!value->is_boolean())
        wrongType(owner, key, "a boolean");
    return value->get<bool>();
}

QStringList textList(const Json &object, const char *owner, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        wrongType(owner, key, "a list of texts");
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(value->size()));
    for (const Json &element : *value) {
        // One wrong element fails the whole list: ["a", null] throws and does not read as ["a"].
        if (!element.is_string())
            wrongType(owner, key, "a list of texts");
        texts.append(toQString(element.get_ref<const std::string &>()));
    }
    return texts;
}

OrderedJson textOrNull(const std::optional<QString> &text)
{
    // An absent text becomes JSON null and an empty one stays "", so optionalText() can tell them
    // apart when reading back.
    if (!text)
        return nullptr;
    return toStdString(*text);
}

} // namespace orvat::ovuserjson
