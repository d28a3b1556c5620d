#pragma once

#include "app/api/client/network_client.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// Deletion of the user's own posts and comments under the content policy.
class ContentOwnerRepository
{
public:
    virtual ~ContentOwnerRepository() = default;
    // `contentType` is "post" or "comment". Fails with ApiException.
    virtual QCoro::Task<> deleteContent(QString contentType, QString id) = 0;
};

class NetworkContentOwnerRepository final : public ContentOwnerRepository
{
public:
    explicit NetworkContentOwnerRepository(NetworkClient client);
    QCoro::Task<> deleteContent(QString contentType, QString id) override;

private:
    NetworkClient m_client;
};

std::shared_ptr<ContentOwnerRepository> makeContentOwnerRepository(Ref &ref);
inline const Provider<std::shared_ptr<ContentOwnerRepository>>
    contentOwnerRepositoryProvider(makeContentOwnerRepository);

} // namespace orvat
