/*
 * Puts the privacy settings interface on top of HTTP; its only state is the client, so it keeps no
 * copy of the settings between calls.
 */
#pragma once

#include "app/api/client/network_client.h"
#include "mine_privacy_repository.h"

#include <memory>

namespace orvat {

class NetworkMinePrivacyRepository final : public MinePrivacyRepository
{
public:
    explicit NetworkMinePrivacyRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me/privacy-settings".
    QCoro::Task<MinePrivacySettings> fetchSettings() override;
    // PUT "/me/privacy-settings" with "post_visibility".
    QCoro::Task<MinePrivacySettings> updatePostVisibility(QString visibility) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
