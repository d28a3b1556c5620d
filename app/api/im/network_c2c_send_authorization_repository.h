#pragma once

#include "app/api/client/network_client.h"
#include "c2c_send_authorization_repository.h"

#include <memory>

namespace orvat {

class NetworkC2cSendAuthorizationRepository final : public C2cSendAuthorizationRepository
{
public:
    explicit NetworkC2cSendAuthorizationRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/c2c_send_authorizations/" + the trimmed id as one percent-encoded
    // path segment; true when `can_send` is true, 1 or "1". An id made only of
    // dots names no peer and is answered false without a request.
    QCoro::Task<bool> canSendTo(QString userId) override;

    // The path of a peer's authorisation, the id encoded as one segment.
    static QString pathFor(const QString &trimmedUserId);

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
