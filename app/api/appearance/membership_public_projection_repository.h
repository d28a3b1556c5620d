#pragma once

#include "app/models/appearance/membership_public_projection.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class NetworkClient;

// Any user's public appearance, as the service evaluated it.
class MembershipPublicProjectionRepository
{
public:
    virtual ~MembershipPublicProjectionRepository() = default;
    // GET "/users/{id}/membership-appearance/v2"; an id of 0 or below is a
    // programming error (std::invalid_argument naming "userId").
    virtual QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) = 0;
};

class NetworkMembershipPublicProjectionRepository final
    : public MembershipPublicProjectionRepository
{
public:
    explicit NetworkMembershipPublicProjectionRepository(std::shared_ptr<NetworkClient> client);
    QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<MembershipPublicProjectionRepository>
makeMembershipPublicProjectionRepository(Ref &ref);
inline const Provider<std::shared_ptr<MembershipPublicProjectionRepository>>
    membershipPublicProjectionRepositoryProvider(makeMembershipPublicProjectionRepository);

} // namespace orvat
