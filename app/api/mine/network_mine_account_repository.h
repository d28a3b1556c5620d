#pragma once

#include "app/api/client/network_client.h"
#include "app/api/creator/creator_profile_repository.h"
#include "mine_account_repository.h"

#include <memory>

namespace orvat {

// Also the creator's homepage documents, which belong to the same account.
class NetworkMineAccountRepository final : public MineAccountRepository,
                                           public CreatorProfileRepository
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
    // GET "/me/creator-applications/latest".
    QCoro::Task<MineCreatorApplication> fetchLatestCreatorApplication() override;
    // Multipart POST "/media/images", purpose "creator_portfolio"; a reply
    // without an asset id fails with "图片上传响应缺少资产标识".
    QCoro::Task<QString> prepareImageAsset(QByteArray bytes, QString fileName,
                                           QString mimeType) override;

    QCoro::Task<CreatorHomepage> fetchCreatorHomepage() override;
    QCoro::Task<CreatorHomepage>
    updateCreatorHomepage(qint64 version, QList<qint64> featuredPostIds, QString intro) override;
    QCoro::Task<CreatorHomepageSettings> fetchCreatorHomepageSettings() override;
    QCoro::Task<CreatorHomepageSettings>
    updateCreatorHomepageSettings(CreatorHomepageSettingsUpdate update) override;

private:
    static QCoro::Task<> send(std::shared_ptr<NetworkClient> client, QByteArray method,
                              QString userId, QString key, std::optional<CancellationToken> cancel);

    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat
