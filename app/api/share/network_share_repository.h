/*
 * Declares the REST-backed share repository, whose one field is the shared client: it keeps
 * nothing from one call to the next, so a link's id must be passed back in to record its events.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "share_repository.h"

namespace orvat {

// POST "/share-links", POST "/share-links/{id}/events" and the public resolver.
class NetworkShareRepository final : public ShareRepository
{
public:
    explicit NetworkShareRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<ShareLink> createLink(ShareTarget target) override;
    QCoro::Task<> recordEvent(qint64 shareId, QString eventType, QString shareMode) override;
    QCoro::Task<ShareTarget> resolveTarget(QString token) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
