#include "chat_group_wire.h"

#include "app/core/json/api_decoders.h"

namespace orvat::chatgroupwire {

void setIdempotencyKey(RequestArgs &args, const QString &key)
{
    args.options.headers.set("Idempotency-Key", key.toUtf8());
}

void setIfMatch(RequestArgs &args, qint64 version)
{
    args.options.headers.set("If-Match", '"' + QByteArray::number(version) + '"');
}

void addTrimmed(Json &query, const char *name, const std::optional<QString> &value)
{
    if (const auto text = nonBlank(value))
        query[name] = text->toStdString();
}

std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

Json dataObject(const Json &data)
{
    return ApiDecoders::object(data);
}

bool ignoreData(const Json &)
{
    return true;
}

} // namespace orvat::chatgroupwire
