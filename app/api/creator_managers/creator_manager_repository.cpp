/*
 * Sends the creator-manager calls over REST and decodes the answers: the two reads give a
 * dashboard, the four writes give the delegation the service returns. The writes share one helper
 * for their headers. An invitation has no version to send yet, while the other writes use the one
 * in the delegation passed in, so callers should hand over their latest copy. The loader at the
 * end sits above the repository and asks it only when there is a user id.
 */
#include "creator_manager_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

CreatorManagerDashboard decodeDashboard(const Json &data)
{
    return CreatorManagerDashboard::fromJson(data);
}

CreatorManagerDelegation decodeDelegation(const Json &data)
{
    return CreatorManagerDelegation::fromJson(ApiDecoders::object(data));
}

RequestArgs writeArgs(const QString &idempotencyKey, std::optional<qint64> version)
{
    RequestArgs args;
    args.options.headers.set("Idempotency-Key", idempotencyKey.toUtf8());
    // HTTP entity tags are quoted, so version 3 is sent with the quote marks as part of the value.
    // If-Match lets the service refuse a write that was based on an outdated copy.
    if (version)
        args.options.headers.set("If-Match", '"' + QByteArray::number(*version) + '"');
    return args;
}

} // namespace

NetworkCreatorManagerRepository::NetworkCreatorManagerRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CreatorManagerDashboard> NetworkCreatorManagerRepository::fetchOwned()
{
    return m_client->get(QStringLiteral("/me/creator-managers"), &decodeDashboard);
}

QCoro::Task<CreatorManagerDashboard> NetworkCreatorManagerRepository::fetchIncomingAndManaged()
{
    return m_client->get(QStringLiteral("/me/creator-manager-invitations"), &decodeDashboard);
}

QCoro::Task<CreatorManagerDelegation>
NetworkCreatorManagerRepository::invite(qint64 managerUserId, QString idempotencyKey)
{
    RequestArgs args = writeArgs(idempotencyKey, std::nullopt);
    OrderedJson body = OrderedJson::object();
    body["manager_user_id"] = managerUserId;
    args.data = std::move(body);
    return m_client->post(QStringLiteral("/me/creator-manager-invitations"), &decodeDelegation,
                          std::move(args));
}

QCoro::Task<CreatorManagerDelegation>
NetworkCreatorManagerRepository::decide(CreatorManagerDelegation delegation,
                                        CreatorManagerDecision decision, QString idempotencyKey)
{
    RequestArgs args = writeArgs(idempotencyKey, delegation.version);
    OrderedJson body = OrderedJson::object();
    // Whatever is not accept goes out as "decline", so a further enumerator would decline too
    // until it is handled here.
    body["decision"] = decision == CreatorManagerDecision::accept ? "accept" : "decline";
    args.data = std::move(body);
    return m_client->post(
        QStringLiteral("/me/creator-manager-invitations/%1/decisions").arg(delegation.id),
        &decodeDelegation, std::move(args));
}

// This differs from exit only in the path: the same kind of delegation is ended from the creator's
// side here and from the manager's side there.
QCoro::Task<CreatorManagerDelegation>
NetworkCreatorManagerRepository::revoke(CreatorManagerDelegation delegation, QString idempotencyKey)
{
    return m_client->deleteResource(QStringLiteral("/me/creator-managers/%1").arg(delegation.id),
                                    &decodeDelegation,
                                    writeArgs(idempotencyKey, delegation.version));
}

QCoro::Task<CreatorManagerDelegation>
NetworkCreatorManagerRepository::exit(CreatorManagerDelegation delegation, QString idempotencyKey)
{
    return m_client->deleteResource(QStringLiteral("/me/managed-creators/%1").arg(delegation.id),
                                    &decodeDelegation,
                                    writeArgs(idempotencyKey, delegation.version));
}

std::shared_ptr<CreatorManagerRepository> makeCreatorManagerRepository(Ref &ref)
{
    return std::make_shared<NetworkCreatorManagerRepository>(ref.watch(networkClientProvider));
}

// The Ref is taken by value because a coroutine keeps its parameters in its own frame, where they
// outlast the caller's.
QCoro::Task<CreatorManagerDashboard> loadManagedCreatorDashboard(Ref ref)
{
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    // A blank user id counts as signed out, and the empty dashboard is returned before the
    // repository is even asked for.
    if (!identity.userId || identity.userId->trimmed().isEmpty())
        co_return CreatorManagerDashboard{};
    // Held in a local so the repository stays alive while its call is awaited.
    std::shared_ptr<CreatorManagerRepository> repository =
        ref.watch(creatorManagerRepositoryProvider);
    co_return co_await repository->fetchIncomingAndManaged();
}

} // namespace orvat
