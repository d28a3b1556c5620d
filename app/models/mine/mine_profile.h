#pragma once

#include "app/models/user/ov_user.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The own counts the mine tab shows.
struct MineStats
{
    qint64 followingCreators = 0;
    qint64 followersCount = 0;
    qint64 likesReceivedCount = 0;
    qint64 postsCount = 0;
    qint64 commentsCount = 0;
    qint64 joinedCommunities = 0;
    qint64 joinedGroups = 0;
    qint64 favoritesCount = 0;

    friend bool operator==(const MineStats &, const MineStats &) = default;
};

// What the service lets the account do; the same four values as the shared
// current user's capabilities.
struct MineCapabilities
{
    bool canEnterBusiness = false;
    bool canApplyCreator = false;
    bool canCreateChatGroup = false;
    QStringList restrictedCapabilities;

    OVUserCapabilities toUserCapabilities() const;

    friend bool operator==(const MineCapabilities &, const MineCapabilities &) = default;
};

struct MineRegion
{
    QString provinceCode;
    QString provinceName;
    QString cityCode;
    QString cityName;
    QString districtCode;
    QString districtName;

    // "省 市 区", or "市 区" for a municipality, whose province and city are
    // one; an empty level is left out.
    QString displayName() const;

    friend bool operator==(const MineRegion &, const MineRegion &) = default;
};

struct MineInterest
{
    QString id;
    QString name;
    QString code;
    QString category;
    QString categoryName;

    friend bool operator==(const MineInterest &, const MineInterest &) = default;
};

// The newest creator application; a default one is "none", never sent.
struct MineCreatorApplication
{
    QString status = QStringLiteral("none");
    std::optional<QString> id;
    std::optional<QString> intro;
    std::optional<QString> reviewReasonCode;
    std::optional<QString> reviewReasonNote;
    std::optional<QString> createdAt;
    qint64 version = 0;
    QStringList portfolioAssetIds;
    QList<MineInterest> mainInterests;

    friend bool operator==(const MineCreatorApplication &,
                           const MineCreatorApplication &) = default;
};

// The signed-in user's own profile. A plain value: copy it and change the
// copy to derive another.
struct MineProfile
{
    qint64 id = 0;
    QString sorvId; // the public number; "" when the service has none
    QString personalQrCode;
    std::optional<QString> phone; // masked
    QString nickname = QStringLiteral("Sorv 用户");
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> gender;
    std::optional<QString> birthday;
    std::optional<QString> occupationCode;
    std::optional<QString> occupationName;
    std::optional<MineRegion> region;
    qint64 profileVersion = 0;
    QStringList authProviders;
    MineCapabilities capabilities;
    QString role = QStringLiteral("user"); // "creator" or "user"
    QString status = QStringLiteral("normal");
    bool verified = false; // the creator record is active
    std::optional<QString> creatorId;
    std::optional<QString> creatorStatus;
    std::optional<QString> creatorLevel;
    std::optional<QString> creatorDisplayName;
    std::optional<QString> creatorIntro;
    qint64 creatorVersion = 0;
    qint64 creatorPostCount = 0;
    qint64 creatorFollowerCount = 0;
    qint64 creatorLikeCount = 0;
    QList<MineInterest> interests;
    MineCreatorApplication creatorApplication;
    MineStats stat;

    // The id as the session holds user ids.
    QString idText() const { return QString::number(id); }

    friend bool operator==(const MineProfile &, const MineProfile &) = default;
};

// The shared current-user record of the own profile.
OVUser ovUserFromMineProfile(const MineProfile &profile);

} // namespace orvat
