#include "chat_group_json_readers.h"

#include "app/core/json/api_decoders.h"
#include "framework/time/iso_date_time.h"

#include <QRegularExpression>

namespace orvat::groupjson {

const Json *at(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

const Json *first(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const Json *value = at(object, key))
            return value;
    }
    return nullptr;
}

const Json &nested(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const Json *value = at(object, key);
    return value && value->is_object() ? *value : empty;
}

QString text(const Json *value, const QString &fallback)
{
    return value ? jsonValueText(*value) : fallback;
}

std::optional<QString> optionalText(const Json *value)
{
    if (!value)
        return std::nullopt;
    QString shown = jsonValueText(*value);
    if (shown.isEmpty())
        return std::nullopt;
    return shown;
}

qint64 integer(const Json *value)
{
    if (!value || !(value->is_number() || value->is_string()))
        return 0;
    return ApiDecoders::tryInteger(*value).value_or(0);
}

std::optional<QDateTime> timestamp(const Json *value)
{
    if (!value)
        return std::nullopt;
    return IsoDateTime::parse(jsonValueText(*value));
}

bool strictFlag(const Json *value)
{
    return value && value->is_boolean() && value->get<bool>();
}

bool lenientFlag(const Json *value)
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number() && value->get<double>() == 1.0;
}

QString shownGroupName(const Json *name, qint64 memberCount)
{
    if (!name)
        return QStringLiteral("社群");
    const QString given = jsonValueText(*name);
    static const QRegularExpression generated(QStringLiteral("^群聊\\([0-9]+人\\)\\z"));
    if (memberCount > 0 && generated.match(given).hasMatch())
        return QStringLiteral("群聊(%1人)").arg(memberCount);
    return given;
}

} // namespace orvat::groupjson
