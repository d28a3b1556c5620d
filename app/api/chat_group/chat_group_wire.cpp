/*
 * Holds the small pieces from which group requests are built: headers, optional query texts,
 * simple reply decoders and the versioned PUT behind a group's switches.
 */
#include "chat_group_wire.h"

#include "app/core/json/api_decoders.h"

namespace orvat::chatgroupwire {

namespace {

ChatGroupDetail groupDetail(const Json &data)
{
    return ChatGroupDetail::fromJson(ApiDecoders::object(data));
}

} // namespace

void setIdempotencyKey(RequestArgs &args, const QString &key)
{
    args.options.headers.set("Idempotency-Key", key.toUtf8());
}

void setIfMatch(RequestArgs &args, qint64 version)
{
    // The quotes belong to the header's value, as HTTP entity tags are quoted: version 7 is sent
    // as "7", three bytes.
    args.options.headers.set("If-Match", '"' + QByteArray::number(version) + '"');
}

void addTrimmed(Json &query, const char *name, const std::optional<QString> &value)
{
    // A missing or blank value leaves the key out altogether instead of sending an empty text.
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

// Client and path are taken by value because the coroutine keeps them in its frame while it waits
// for the reply.
QCoro::Task<ChatGroupDetail> putGroupSwitch(std::shared_ptr<NetworkClient> client, QString path,
                                            QString field, bool enabled, qint64 groupVersion)
{
    RequestArgs args;
    setIfMatch(args, groupVersion);
    OrderedJson body = OrderedJson::object();
    body[field.toStdString()] = enabled;
    args.data = std::move(body);
    co_return co_await client->put(path, &groupDetail, std::move(args));
}

} // namespace orvat::chatgroupwire
