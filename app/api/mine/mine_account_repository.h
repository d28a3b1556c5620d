#pragma once

#include "app/models/mine/china_region_catalog.h"
#include "app/models/mine/mine_blocked_user.h"
#include "app/models/mine/mine_occupation_option.h"
#include "app/models/mine/mine_profile.h"
#include "framework/async/cancellation_token.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

// One save of the profile editor. Nickname, bio and gender always go out
// (gender may be null); the rest only when given.
struct MineProfileUpdate
{
    QString nickname;
    QString bio;
    std::optional<QString> gender;
    qint64 expectedVersion = 0;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    std::optional<QString> birthday;
    std::optional<QString> occupationCode;
    std::optional<QString> provinceCode;
    std::optional<QString> cityCode;
    std::optional<QString> districtCode;

    friend bool operator==(const MineProfileUpdate &, const MineProfileUpdate &) = default;
};

// The signed-in user's account settings at the service.
class MineAccountRepository
{
public:
    virtual ~MineAccountRepository() = default;

    // Saves the profile if it is still at `expectedVersion`; answers the
    // saved profile. Fails with ApiException (40904 when another save won).
    virtual QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) = 0;

    // Blocks the user (which also ends a friendship); `key` is the
    // "Idempotency-Key". A user id that is not a positive decimal number
    // (blockableUserId) fails with ArgumentError before any request; the
    // service's failures are ApiException.
    virtual QCoro::Task<> blockUser(QString userId, QString key,
                                    std::optional<CancellationToken> cancel = std::nullopt) = 0;

    // The rest have bodies that fail at once, so a test double overrides only
    // what its test uses.

    // Passwords go as typed (not trimmed). Fails with ApiException (a wrong
    // current password is the service's message).
    virtual QCoro::Task<> changePassword([[maybe_unused]] QString currentPassword,
                                         [[maybe_unused]] QString newPassword)
    {
        return unsupported<void>("changePassword");
    }

    // Cancels the account after checking `password`; `reasonNote` is sent
    // trimmed, and only when not empty. Every session of the account ends at
    // the service.
    virtual QCoro::Task<> cancelAccount([[maybe_unused]] QString password,
                                        [[maybe_unused]] QString reasonNote)
    {
        return unsupported<void>("cancelAccount");
    }

    // One page of the block list; no cursor (or an empty one) is the first.
    virtual QCoro::Task<MineBlockedUsersPage>
    fetchBlockedUsers([[maybe_unused]] std::optional<QString> cursor,
                      [[maybe_unused]] int limit = 20)
    {
        return unsupported<MineBlockedUsersPage>("fetchBlockedUsers");
    }

    // As blockUser, the other way; the friendship does not come back.
    virtual QCoro::Task<> unblockUser([[maybe_unused]] QString userId, [[maybe_unused]] QString key)
    {
        return unsupported<void>("unblockUser");
    }

    virtual QCoro::Task<ChinaRegionCatalog> fetchChinaRegions()
    {
        return unsupported<ChinaRegionCatalog>("fetchChinaRegions");
    }

    // In the service's order, without entries lacking a code or a name.
    virtual QCoro::Task<QList<MineOccupationOption>> fetchOccupationOptions()
    {
        return unsupported<QList<MineOccupationOption>>("fetchOccupationOptions");
    }

    // The newest creator application; the empty one (status "none") when
    // the account never applied.
    virtual QCoro::Task<MineCreatorApplication> fetchLatestCreatorApplication()
    {
        return unsupported<MineCreatorApplication>("fetchLatestCreatorApplication");
    }

    // Uploads a portfolio image ("creator_portfolio"); answers its asset id.
    virtual QCoro::Task<QString> prepareImageAsset([[maybe_unused]] QByteArray bytes,
                                                   [[maybe_unused]] QString fileName,
                                                   [[maybe_unused]] QString mimeType)
    {
        return unsupported<QString>("prepareImageAsset");
    }

private:
    template <typename T> static QCoro::Task<T> unsupported(const char *call)
    {
        throw std::logic_error(std::string("MineAccountRepository::") + call +
                               " is not implemented");
    }
};

} // namespace orvat
