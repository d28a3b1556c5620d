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
    // DELETE "/users/{id}/block".
    QCoro::Task<> unblockUser(QString userId, QString key) override;

    // PUT "/me/password" with "verification_method" "password".
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword) override;
    // POST "/me/account-cancellations", "reason_code" "user_initiated".
    QCoro::Task<> cancelAccount(QString password, QString reasonNote) override;
    // GET "/me/blocked_users?limit=&cursor=".
    QCoro::Task<MineBlockedUsersPage> fetchBlockedUsers(std::optional<QString> cursor,
                                                        int limit = 20) override;
    // GET "/profile-options/china-regions".
    QCoro::Task<ChinaRegionCatalog> fetchChinaRegions() override;
    // GET "/profile-options/occupations".
    QCoro::Task<QList<MineOccupationOption>> fetchOccupationOptions() override;

private:
    static QCoro::Task<> send(std::shared_ptr<NetworkClient> client, QByteArray method,
                              QString userId, QString key, std::optional<CancellationToken> cancel);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
