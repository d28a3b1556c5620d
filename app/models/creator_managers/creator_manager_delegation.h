#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// A creator's delegation of its communities' moderation to a manager.
// Integers accept a number or a decimal text, anything else takes the
// default; a missing or empty name takes its fallback.
struct CreatorManagerDelegation
{
    qint64 id = 0;
    qint64 creatorId = 0;
    QString creatorName = QStringLiteral("创作者");
    qint64 managerUserId = 0;
    QString managerNickname = QStringLiteral("Sorv 用户");
    std::optional<QString> managerAvatarUrl;
    QString status = QStringLiteral("pending");
    qint64 version = 0;
    std::optional<QDateTime> expiresAt;

    bool isActive() const { return status == QLatin1String("active"); }
    bool isPending() const { return status == QLatin1String("pending"); }

    static CreatorManagerDelegation fromJson(const Json &json);
    friend bool operator==(const CreatorManagerDelegation &,
                           const CreatorManagerDelegation &) = default;
};

// A side of the delegations: the owner's managers and sent invitations, or
// the received invitations and managed creators.
struct CreatorManagerDashboard
{
    QList<CreatorManagerDelegation> items;
    qint64 maxManagers = 3;

    static CreatorManagerDashboard fromJson(const Json &json);
    friend bool operator==(const CreatorManagerDashboard &,
                           const CreatorManagerDashboard &) = default;
};

} // namespace orvat
