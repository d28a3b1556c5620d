/*
 * Reads single fields of a JSON object for the bookmark records, throwing when a value has the
 * wrong type. The readers share one lookup that presents a missing key as null, so each reader has
 * only one kind of absence to handle.
 */
#include "bookmark_json_readers.h"

#include "app/core/json/api_decoders.h"

namespace orvat::bookmarkjson {

namespace {
const Json &member(const Json &object, const char *key)
{
    // Static because a reference to it is returned and must outlive the call. A default Json is
    // null, which makes a missing key look like an explicit null.
    static const Json missing;
    const auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

[[noreturn]] void missingText()
{
    throw FormatException(QStringLiteral("必需标识或名称缺失"));
}
} // namespace

QString requiredText(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    // Only zero length is refused; a text of spaces passes unchanged. The type test must come
    // first, since get_ref throws its own exception on a non-string.
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        missingText();
    return toQString(value.get<std::string>());
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    // An empty text is accepted here and returned as a present value, unlike in requiredText.
    if (!value.is_string())
        missingText();
    return toQString(value.get<std::string>());
}

bool requiredBool(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_boolean())
        throw FormatException(QStringLiteral("响应 data 必须是布尔值"));
    return value.get<bool>();
}

qint64 requiredInteger(const Json &object, const char *key)
{
    return ApiDecoders::integer(member(object, key));
}

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    return ApiDecoders::integer(value);
}

} // namespace orvat::bookmarkjson
