#pragma once

#include "chat_group_detail.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace orvat {

// The service's side of a group creation: the REST group and the one-time
// grant with which the client creates the IM group.
struct ChatGroupCreateAuthorization
{
    qint64 id = 0;
    // The whole answer as a detail, when it carries a `name`.
    std::optional<ChatGroupDetail> group;
    QString creationStatus;
    QString providerGroupId;
    QString providerGroupType;
    QString providerGroupName;
    // Trimmed, without empty or repeated ids, first seen first.
    QStringList initialMemberImUserIds;
    QString creationGrant;
    QString codeDelivery;
    std::optional<QDateTime> creationExpiresAt; // UTC

    static ChatGroupCreateAuthorization fromJson(const Json &object);

    bool isAccountProvisioning() const;
    bool isClientCreateInProgress() const;
    bool isClientCreateCompleted() const;
    // Authorised, with every IM field and the grant present.
    bool isClientCreateAuthorized() const;
    bool isCreationAuthorizationExpired(const QDateTime &nowUtc) const;
    bool canCreateWithSdk(const QDateTime &nowUtc) const;
    bool needsAuthorizationRecovery(const QDateTime &nowUtc) const;

    friend bool operator==(const ChatGroupCreateAuthorization &,
                           const ChatGroupCreateAuthorization &) = default;
};

} // namespace orvat
