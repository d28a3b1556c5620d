#pragma once

#include "app/models/user/ov_user.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The signed-in user's own profile as the second interface version describes
// it. Only what the shared current-user record needs is kept here.
struct MineProfile
{
    QString id; // the numeric id in text form
    QString status = QStringLiteral("normal");
    std::optional<QString> phoneMasked;
    std::optional<QString> nickname;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    qint64 profileVersion = 0;
    std::optional<QString> creatorId;
    std::optional<QString> creatorStatus;
    QStringList authProviders;
    OVUserCapabilities capabilities;

    friend bool operator==(const MineProfile &, const MineProfile &) = default;
};

// The shared current-user record of the own profile.
OVUser ovUserFromMineProfile(const MineProfile &profile);

} // namespace orvat
