/*
 * Fetches the public appearance of a user by id, turning away bad ids before any request and
 * non-object answers before the model reads them.
 */
#include "membership_public_projection_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/models/appearance/appearance_json.h"
#include "app/session/session_store.h"

#include <stdexcept>

namespace orvat {

namespace {
MembershipPublicProjection decodeProjection(const Json &data)
{
    if (!data.is_object())
        appearancejson::fail();
    return MembershipPublicProjection::fromJson(data);
}

// A coroutine only because of its co_return, which is never reached: the exception is kept in the
// task and surfaces when the caller awaits it, as a failed request would.
QCoro::Task<MembershipPublicProjection> refusedId()
{
    throw std::invalid_argument("userId must be positive");
    co_return MembershipPublicProjection::empty();
}
} // namespace

NetworkMembershipPublicProjectionRepository::NetworkMembershipPublicProjectionRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MembershipPublicProjection>
NetworkMembershipPublicProjectionRepository::fetch(qint64 userId)
{
    // Lets 1 through as "/users/1/membership-appearance/v2"; 0 and -1 get the failed task.
    if (userId <= 0)
        return refusedId();
    return m_client->get(QStringLiteral("/users/%1/membership-appearance/v2").arg(userId),
                         &decodeProjection);
}

std::shared_ptr<MembershipPublicProjectionRepository>
makeMembershipPublicProjectionRepository(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkMembershipPublicProjectionRepository>(
        ref.watch(networkClientProvider));
}

} // namespace orvat
