#pragma once

#include "app/api/client/network_client.h"
#include "app/models/mine/mine_profile.h"
#include "mine_repository.h"

#include <memory>

namespace orvat {

class NetworkMineRepository final : public MineRepository
{
public:
    explicit NetworkMineRepository(std::shared_ptr<NetworkClient> client);

    // GET "/me" as the display section "mine".
    QCoro::Task<MineProfile>
    fetchDisplayProfile(StoredCopies stored = StoredCopies::Serve) override;

    // DELETE "/me/sessions/current"; the reply's data is not read.
    QCoro::Task<> logout() override;

    // POST "/me/creator-applications".
    QCoro::Task<MineCreatorApplication>
    createCreatorApplication(QString key, QStringList interestIds, QString intro,
                             QStringList portfolioAssetIds) override;

    // The own profile in its nested form (top-level identity, then
    // "profile", "statistics", "creator", "creator_application",
    // "capabilities", "interests"). Lenient about what only feeds the
    // display; a region without one of its six texts, or an application
    // interest without id or name, fails with JsonTypeError.
    static MineProfile decodeV2Profile(const Json &data);
    // The application record of the profile and of the application calls.
    static MineCreatorApplication decodeCreatorApplication(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
