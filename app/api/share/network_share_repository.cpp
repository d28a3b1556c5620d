/*
 * Creates share links, records share events and resolves share tokens over the REST client. Link
 * creation and events build an ordered body and return the client's task directly, without
 * awaiting it here; token lookup goes to the shared resolver function. Both writes draw a new
 * request id, one sent as a header and the other inside the body.
 */
#include "network_share_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/client/request_ids.h"
#include "app/core/json/api_decoders.h"
#include "share_resolver.h"

namespace orvat {

namespace {
// The object check runs first, so the model's reader is handed data that has passed it.
ShareLink decodeLink(const Json &data)
{
    return ShareLink::fromJson(ApiDecoders::object(data));
}
} // namespace

NetworkShareRepository::NetworkShareRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ShareLink> NetworkShareRepository::createLink(ShareTarget target)
{
    OrderedJson body = OrderedJson::object();
    body["target_type"] = target.type.toStdString();
    body["target_id"] = target.id;
    RequestArgs args;
    args.data = std::move(body);
    args.options.headers.set("Idempotency-Key", RequestIds::next().toUtf8());
    return m_client->post(QStringLiteral("/share-links"), &decodeLink, std::move(args));
}

QCoro::Task<> NetworkShareRepository::recordEvent(qint64 shareId, QString eventType,
                                                  QString shareMode)
{
    OrderedJson body = OrderedJson::object();
    body["event_type"] = eventType.toStdString();
    body["share_mode"] = shareMode.toStdString();
    body["client_event_id"] = RequestIds::next().toStdString();
    // The share id is part of the path, not of the body: id 42 posts to "/share-links/42/events".
    return m_client->postEmpty(QStringLiteral("/share-links/") + QString::number(shareId) +
                                   QStringLiteral("/events"),
                               std::move(body));
}

QCoro::Task<ShareTarget> NetworkShareRepository::resolveTarget(QString token)
{
    return resolveShareTarget(m_client, std::move(token));
}

std::shared_ptr<ShareRepository> makeShareRepository(Ref &ref)
{
    return std::make_shared<NetworkShareRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
