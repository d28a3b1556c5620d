/*
 * Reads and changes communities over a NetworkClient, which it holds jointly with others through a
 * shared_ptr, behind the CommunityRepository interface. Lists come as cursor pages: a call without
 * a cursor asks for a list from its start, a later one hands in a cursor to go on. A membership or
 * cover change takes a community's summary and answers with a summary.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "community_repository.h"

#include <memory>

namespace orvat {

class NetworkCommunityRepository final : public CommunityRepository
{
public:
    explicit NetworkCommunityRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<CursorPage<CommunitySummary>>
    fetchCommunities(std::optional<qint64> creatorId, std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<CommunitySummary>>
    fetchMyCommunities(QString scope, std::optional<QString> cursor) override;
    QCoro::Task<CommunitySummary> fetchCommunity(qint64 communityId) override;
    QCoro::Task<CursorPage<FeedPost>>
    fetchCommunityPosts(qint64 communityId, std::optional<QString> cursor, QString sort) override;
    QCoro::Task<CommunitySummary> setMembership(CommunitySummary community,
                                                CommunityMembershipChange change) override;
    QCoro::Task<CommunitySummary> updateCover(CommunitySummary community,
                                              QString coverAssetId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
