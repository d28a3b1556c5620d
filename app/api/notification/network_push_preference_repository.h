#pragma once

#include "app/api/client/network_client.h"
#include "push_preference_repository.h"

#include <memory>

namespace orvat {

class NetworkPushPreferenceRepository final : public PushPreferenceRepository
{
public:
    explicit NetworkPushPreferenceRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<PushPreference> fetch() override;

private:
    static QCoro::Task<PushPreference> request(std::shared_ptr<NetworkClient> client);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
