/*
 * Builds group records in memory without touching the database: newChatGroup fills in a group that
 * still waits for its IM group, and withImGroup turns such a record into an active, synced one.
 * The id and group code are not set here; ChatGroups::create assigns them when the record is
 * stored.
 */
#include "chat_group_factory.h"

#include "framework/crypto/secure_random.h"
#include "chat_group_json.h"

namespace orvat::standin {

QString newProviderGroupId()
{
    // toHex writes two digits per byte, so 6 bytes give the 12 digits after the prefix.
    return QStringLiteral("@TGS#") + QString::fromLatin1(SecureRandom::bytes(6).toHex());
}

QString generatedGroupName(int memberCount)
{
    return QStringLiteral("群聊(%1人)").arg(memberCount);
}

ChatGroupRecord newChatGroup(qint64 ownerUserId, const QString &name, qint64 now)
{
    ChatGroupRecord group;
    group.ownerUserId = ownerUserId;
    group.name = name;
    group.status = QStringLiteral("disabled");
    group.joinPolicy = QStringLiteral("open");
    group.memberLimit = kGroupMemberLimit;
    group.providerGroupId = newProviderGroupId();
    group.providerGroupType = QStringLiteral("Public");
    group.syncStatus = QStringLiteral("pending");
    group.creationStatus = QStringLiteral("client_create_authorized");
    group.dissolutionToken = QString::fromLatin1(SecureRandom::bytes(16).toHex());
    group.createdAt = now;
    return group;
}

ChatGroupRecord withImGroup(ChatGroupRecord group)
{
    group.status = QStringLiteral("active");
    group.providerConfirmed = true;
    group.syncStatus = QStringLiteral("synced");
    group.creationStatus = QStringLiteral("client_create_completed");
    // The grant and its expiry belong to a creation still under way, so a completed group carries
    // neither.
    group.creationGrantHash.reset();
    group.creationExpiresAt.reset();
    return group;
}

} // namespace orvat::standin
