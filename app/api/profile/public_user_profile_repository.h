#pragma once

#include "app/api/client/network_client.h"
#include "app/models/profile/public_user_profile.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Other users' public profiles. Failures are the client's ApiException.
class PublicUserProfileRepository
{
public:
    virtual ~PublicUserProfileRepository() = default;

    // GET /users/{userId}/profile, never through the display cache.
    virtual QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) = 0;
    // GET /users/{userId}/posts: 20 a page, `cursor` only when not empty.
    virtual QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64 userId,
                                                         std::optional<QString> cursor) = 0;
};

class NetworkPublicUserProfileRepository final : public PublicUserProfileRepository
{
public:
    explicit NetworkPublicUserProfileRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override;
    QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64 userId,
                                                 std::optional<QString> cursor) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

// On the shared network client; rebuilt whenever the client is.
std::shared_ptr<PublicUserProfileRepository> makePublicUserProfileRepository(Ref &ref);
inline const Provider<std::shared_ptr<PublicUserProfileRepository>>
    publicUserProfileRepositoryProvider(makePublicUserProfileRepository);

} // namespace orvat
