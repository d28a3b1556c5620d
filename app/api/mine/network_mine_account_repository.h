#pragma once

#include "app/api/client/network_client.h"
#include "mine_account_repository.h"

#include <memory>

namespace orvat {

class NetworkMineAccountRepository final : public MineAccountRepository
{
public:
    explicit NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client);

    // PATCH "/me/profile" with If-Match "\"<version>\"" and the keys in a
    // fixed order; the answer is decoded as GET "/me"'s.
    QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) override;

    // PUT "/users/{id}/block" with an empty object; the reply's data is not read.
    QCoro::Task<> blockUser(QString userId, QString key,
                            std::optional<CancellationToken> cancel = std::nullopt) override;

private:
    static QCoro::Task<> put(std::shared_ptr<NetworkClient> client, QString path, QString key,
                             std::optional<CancellationToken> cancel);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
