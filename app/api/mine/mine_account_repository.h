#pragma once

#include "app/models/mine/mine_profile.h"
#include "framework/async/cancellation_token.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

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
    // "Idempotency-Key". Fails with ApiException.
    virtual QCoro::Task<> blockUser(QString userId, QString key,
                                    std::optional<CancellationToken> cancel = std::nullopt) = 0;
};

} // namespace orvat
