/*
 * Maps the three appearance calls onto the network client, each passing the model's own decoder,
 * and builds the repository so that it follows both session identity and client.
 */
#include "appearance_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "framework/routing/route_location.h"

namespace orvat {

NetworkAppearanceRepository::NetworkAppearanceRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<AppearanceSnapshot> NetworkAppearanceRepository::load()
{
    return m_client->get(QStringLiteral("/membership/appearance/v2"), &AppearanceSnapshot::decode);
}

QCoro::Task<AppearanceOperation> NetworkAppearanceRepository::submit(AppearanceCommand command)
{
    RequestArgs args;
    args.data = command.toJson();
    return m_client->post(QStringLiteral("/membership/appearance/v2/commands"),
                          &AppearanceOperation::decode, std::move(args));
}

QCoro::Task<AppearanceOperation> NetworkAppearanceRepository::readOperation(QString operationId)
{
    // Encoded so that an id holding "/" or "?" stays one path segment instead of changing the
    // address.
    return m_client->get(QStringLiteral("/membership/operations/v2/") +
                             RouteLocation::encodeComponent(operationId),
                         &AppearanceOperation::decode);
}

std::shared_ptr<AppearanceRepository> makeAppearanceRepository(Ref &ref)
{
    // The value is not used; watching it ties the repository to the session identity, so a change
    // there builds a new one.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkAppearanceRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
