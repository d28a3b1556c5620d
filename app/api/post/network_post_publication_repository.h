#pragma once

#include "app/api/client/network_client.h"
#include "post_publication_repository.h"

#include <memory>

namespace orvat {

// PostPublicationRepository on the shared REST client; every path goes to the
// second version of the interface.
class NetworkPostPublicationRepository final : public PostPublicationRepository
{
public:
    explicit NetworkPostPublicationRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<PostWatermarkPolicy> readPolicy() override;
    QCoro::Task<PostWatermarkPolicy> savePolicy(PostWatermarkPolicy current, bool enabled,
                                                QStringList scopes) override;
    QCoro::Task<PreparedPostImages> prepare(PostImagePreparation request) override;
    QCoro::Task<FeedPost> publish(QString publicationId, PostPublishBody body) override;
    QCoro::Task<PreparedPostImages> status(QString publicationId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
