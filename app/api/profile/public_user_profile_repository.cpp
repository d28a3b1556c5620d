#include "public_user_profile_repository.h"

#include "app/api/client/network_client_provider.h"

namespace orvat {

namespace {

PublicUserProfile decodeProfile(const Json &data)
{
    return PublicUserProfile::fromJson(data);
}

// Holds the client for the whole read: the repository may be rebuilt meanwhile.
QCoro::Task<PublicUserProfile> fetch(std::shared_ptr<NetworkClient> client, qint64 userId)
{
    const QString path = QStringLiteral("/users/%1/profile").arg(userId);
    co_return co_await client->get(path, &decodeProfile);
}

} // namespace

NetworkPublicUserProfileRepository::NetworkPublicUserProfileRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<PublicUserProfile> NetworkPublicUserProfileRepository::fetchProfile(qint64 userId)
{
    return fetch(m_client, userId);
}

std::shared_ptr<PublicUserProfileRepository> makePublicUserProfileRepository(Ref &ref)
{
    return std::make_shared<NetworkPublicUserProfileRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
