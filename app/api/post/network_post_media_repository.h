#pragma once

#include "app/api/client/network_client.h"
#include "post_media_repository.h"

#include <memory>

namespace orvat {

// PostMediaRepository on the shared REST client: GET /post-media for
// batches, GET /posts/{id} of the client's own version for one post.
class NetworkPostMediaRepository final : public PostMediaRepository
{
public:
    explicit NetworkPostMediaRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> postIds) override;
    QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
