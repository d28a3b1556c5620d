#pragma once

#include "app/models/creator_managers/creator_manager_delegation.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class NetworkClient;

enum class CreatorManagerDecision { accept, decline };

// Delegations between creators and their managers. Writes carry the
// caller's "Idempotency-Key" and, on an existing delegation, its version as
// "If-Match". Fails with ApiException.
class CreatorManagerRepository
{
public:
    virtual ~CreatorManagerRepository() = default;
    // GET /me/creator-managers: the creator's managers and sent invitations.
    virtual QCoro::Task<CreatorManagerDashboard> fetchOwned() = 0;
    // GET /me/creator-manager-invitations: received ones and managed creators.
    virtual QCoro::Task<CreatorManagerDashboard> fetchIncomingAndManaged() = 0;
    virtual QCoro::Task<CreatorManagerDelegation> invite(qint64 managerUserId,
                                                         QString idempotencyKey) = 0;
    virtual QCoro::Task<CreatorManagerDelegation> decide(CreatorManagerDelegation delegation,
                                                         CreatorManagerDecision decision,
                                                         QString idempotencyKey) = 0;
    // DELETE /me/creator-managers/{id}: withdraws or removes.
    virtual QCoro::Task<CreatorManagerDelegation> revoke(CreatorManagerDelegation delegation,
                                                         QString idempotencyKey) = 0;
    // DELETE /me/managed-creators/{id}: the manager leaves.
    virtual QCoro::Task<CreatorManagerDelegation> exit(CreatorManagerDelegation delegation,
                                                       QString idempotencyKey) = 0;
};

class NetworkCreatorManagerRepository final : public CreatorManagerRepository
{
public:
    explicit NetworkCreatorManagerRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<CreatorManagerDashboard> fetchOwned() override;
    QCoro::Task<CreatorManagerDashboard> fetchIncomingAndManaged() override;
    QCoro::Task<CreatorManagerDelegation> invite(qint64 managerUserId,
                                                 QString idempotencyKey) override;
    QCoro::Task<CreatorManagerDelegation> decide(CreatorManagerDelegation delegation,
                                                 CreatorManagerDecision decision,
                                                 QString idempotencyKey) override;
    QCoro::Task<CreatorManagerDelegation> revoke(CreatorManagerDelegation delegation,
                                                 QString idempotencyKey) override;
    QCoro::Task<CreatorManagerDelegation> exit(CreatorManagerDelegation delegation,
                                               QString idempotencyKey) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<CreatorManagerRepository> makeCreatorManagerRepository(Ref &ref);
inline const Provider<std::shared_ptr<CreatorManagerRepository>>
    creatorManagerRepositoryProvider(makeCreatorManagerRepository);

// The received side for the mine page's entry: the empty dashboard when
// nobody is signed in. Dropped when unwatched.
QCoro::Task<CreatorManagerDashboard> loadManagedCreatorDashboard(Ref ref);
inline const FutureProvider<CreatorManagerDashboard>
    managedCreatorDashboardProvider(loadManagedCreatorDashboard, AutoDispose);

} // namespace orvat
