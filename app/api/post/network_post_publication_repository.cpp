/*
 * Carries the watermark policy and the publication of posts with images over REST. Each repository
 * method copies the client pointer into a free coroutine, which builds body and headers, has
 * contentPolicyEndpoint work out the address and leaves decoding to a function passed with the
 * request. The steps hang together by the publication id: prepare returns it, publish needs it for
 * both path and idempotency key, and status reads the same kind of result as prepare under that
 * id.
 */
#include "network_post_publication_repository.h"

#include "app/api/client/content_policy_endpoint.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"

#include <QUrl>

namespace orvat {

namespace {

using Client = std::shared_ptr<NetworkClient>;

PostWatermarkPolicy decodePolicy(const Json &data)
{
    return PostWatermarkPolicy::fromJson(ApiDecoders::object(data));
}

PreparedPostImages decodePrepared(const Json &data)
{
    return PreparedPostImages::fromJson(ApiDecoders::object(data));
}

FeedPost decodePost(const Json &data)
{
    return FeedPost::fromJson(ApiDecoders::object(data));
}

// As a URI component: only letters, digits and -_.!~*'() stay as they are.
QString publicationPath(const QString &id)
{
    // Encoding keeps an id within one path segment: "a/b" turns into "a%2Fb". The encoded bytes
    // are plain ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/post-publications/") +
           QString::fromLatin1(QUrl::toPercentEncoding(id, "!*'()"));
}

QCoro::Task<PostWatermarkPolicy> getPolicy(Client client)
{
    const QString url = contentPolicyEndpoint(*client, QStringLiteral("/me/post-watermark"));
    co_return co_await client->get(url, &decodePolicy);
}

// A conditional update: the version names the policy state the change is based on, and the answer
// is decoded as a policy again, just as in getPolicy.
QCoro::Task<PostWatermarkPolicy> putPolicy(Client client, qint64 version, bool enabled,
                                           QStringList scopes)
{
    OrderedJson body = OrderedJson::object();
    body["enabled"] = enabled;
    // Created as an array up front, so that no scopes are sent as an empty list and not as null.
    OrderedJson list = OrderedJson::array();
    for (const QString &scope : scopes)
        list.push_back(toStdString(scope));
    body["scopes"] = std::move(list);
    RequestArgs args;
    args.data = std::move(body);
    // An HTTP entity tag is a quoted string, so version 7 goes out as "7" with the quotes
    // included.
    args.options.headers.set("If-Match", '"' + QByteArray::number(version) + '"');
    const QString url = contentPolicyEndpoint(*client, QStringLiteral("/me/post-watermark"));
    co_return co_await client->put(url, &decodePolicy, std::move(args));
}

QCoro::Task<PreparedPostImages> postPrepare(Client client, PostImagePreparation request)
{
    RequestArgs args;
    args.data = request.toJson();
    // The key travels in this header alone; the body from toJson does not contain it.
    args.options.headers.set("Idempotency-Key", request.idempotencyKey.toUtf8());
    const QString url =
        contentPolicyEndpoint(*client, QStringLiteral("/post-publications/prepare"));
    co_return co_await client->post(url, &decodePrepared, std::move(args));
}

QCoro::Task<FeedPost> postPublish(Client client, QString publicationId, PostPublishBody body)
{
    RequestArgs args;
    args.data = body.toJson();
    // The header takes the id as it is, while the path takes it percent-encoded. Repeating a
    // publish for the same publication thus repeats the same key.
    args.options.headers.set("Idempotency-Key", publicationId.toUtf8());
    // The suffix is joined on after the encoding, so its slash remains a path separator.
    const QString url =
        contentPolicyEndpoint(*client, publicationPath(publicationId) + QStringLiteral("/publish"));
    co_return co_await client->post(url, &decodePost, std::move(args));
}

QCoro::Task<PreparedPostImages> getStatus(Client client, QString publicationId)
{
    const QString url = contentPolicyEndpoint(*client, publicationPath(publicationId));
    co_return co_await client->get(url, &decodePrepared);
}

} // namespace

NetworkPostPublicationRepository::NetworkPostPublicationRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<PostWatermarkPolicy> NetworkPostPublicationRepository::readPolicy()
{
    return getPolicy(m_client);
}

QCoro::Task<PostWatermarkPolicy>
NetworkPostPublicationRepository::savePolicy(PostWatermarkPolicy current, bool enabled,
                                             QStringList scopes)
{
    // Of the current policy just the version is used; the enabled flag and scopes to store come
    // from the other two arguments.
    return putPolicy(m_client, current.version, enabled, std::move(scopes));
}

QCoro::Task<PreparedPostImages>
NetworkPostPublicationRepository::prepare(PostImagePreparation request)
{
    return postPrepare(m_client, std::move(request));
}

QCoro::Task<FeedPost> NetworkPostPublicationRepository::publish(QString publicationId,
                                                                PostPublishBody body)
{
    return postPublish(m_client, std::move(publicationId), std::move(body));
}

QCoro::Task<PreparedPostImages> NetworkPostPublicationRepository::status(QString publicationId)
{
    return getStatus(m_client, std::move(publicationId));
}

std::shared_ptr<PostPublicationRepository> makePostPublicationRepository(Ref &ref)
{
    return std::make_shared<NetworkPostPublicationRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
