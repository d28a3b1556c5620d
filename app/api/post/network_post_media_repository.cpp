/*
 * Reads the image sets of posts over REST, either for a batch of ids or from a single post. The
 * public methods pass a copy of the client pointer to free coroutines, which own their arguments
 * until the answer is in, so a running request does not lean on the repository object. The decoder
 * goes along with the request, and the caller receives finished PostMediaSet values.
 */
#include "network_post_media_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

#include <QStringList>

namespace orvat {

namespace {

using Client = std::shared_ptr<NetworkClient>;

QList<PostMediaSet> decodeSets(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const Json *items = feedjson::member(object, "items");
    // Without an "items" member the list decoder is handed a null value, so that decoder settles
    // what a missing list means.
    return ApiDecoders::list(items ? *items : Json(), [](const Json &item) {
        return PostMediaSet::fromJson(ApiDecoders::object(item));
    });
}

QCoro::Task<QList<PostMediaSet>> getSets(Client client, QList<qint64> postIds)
{
    // No ids means no request: the result is an empty list at once.
    if (postIds.isEmpty())
        co_return QList<PostMediaSet>();
    QStringList ids;
    ids.reserve(postIds.size());
    for (qint64 id : postIds)
        ids.append(QString::number(id));
    RequestArgs args;
    args.queryParameters = Json::object();
    // All ids travel in one parameter: 7, 8 and 9 become "7,8,9".
    args.queryParameters["post_ids"] = toStdString(ids.join(u','));
    co_return co_await client->get(QStringLiteral("/post-media"), &decodeSets, std::move(args));
}

// The post's own read names no post id in its media: the set takes the one asked for.
struct PostSetDecoder
{
    qint64 postId = 0;
    PostMediaSet operator()(const Json &data) const
    {
        return PostMediaSet::fromPostJson(postId, ApiDecoders::object(data));
    }
};

QCoro::Task<PostMediaSet> getPostSet(Client client, qint64 postId)
{
    const QString path = QString::fromLatin1("/posts/") + QString::number(postId);
    // A function object instead of a plain function, because the decoder has to carry the
    // requested id along to the answer.
    PostSetDecoder decoder;
    decoder.postId = postId;
    co_return co_await client->get(path, decoder);
}

} // namespace

NetworkPostMediaRepository::NetworkPostMediaRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<QList<PostMediaSet>> NetworkPostMediaRepository::fetch(QList<qint64> postIds)
{
    return getSets(m_client, std::move(postIds));
}

QCoro::Task<PostMediaSet> NetworkPostMediaRepository::fetchDetail(qint64 postId)
{
    return getPostSet(m_client, postId);
}

std::shared_ptr<PostMediaRepository> makePostMediaRepository(Ref &ref)
{
    return std::make_shared<NetworkPostMediaRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
