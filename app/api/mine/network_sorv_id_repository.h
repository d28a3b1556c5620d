/*
 * Binds the public number interface to HTTP. It holds nothing but the client, so the expected
 * current number has to come from the caller each time.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "sorv_id_repository.h"

#include <memory>

namespace orvat {

class NetworkSorvIdRepository final : public SorvIdRepository
{
public:
    explicit NetworkSorvIdRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/sorv-id".
    QCoro::Task<SorvIdSettings> fetch() override;
    // PUT "/me/sorv-id" with "sorv_id" and "expected_current_id".
    QCoro::Task<SorvIdSettings> change(QString sorvId, QString expectedCurrentId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
