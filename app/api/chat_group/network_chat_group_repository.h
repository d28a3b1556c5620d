#pragma once

#include "app/api/client/network_client.h"
#include "app/api/media/image_upload_repository.h"
#include "chat_group_repository.h"

#include <memory>

namespace orvat {

// ChatGroupRepository over the network client. The service spells the group
// collection two ways, each kept in its own operations: "/chat-groups/" for
// most, "/chat_groups/" for invite codes, dissolutions and the viewer's
// conversation preference. "If-Match" carries the record's version as
// decimal digits between double quotes. Stateless: operations may overlap.
class NetworkChatGroupRepository final : public ChatGroupRepository
{
public:
    NetworkChatGroupRepository(std::shared_ptr<NetworkClient> client,
                               std::shared_ptr<ImageUploadRepository> uploads);

    QCoro::Task<ChatGroupDetail> fetchDetail(qint64 groupId,
                                             std::optional<QString> providerGroupId) override;
    QCoro::Task<CursorPage<ChatGroupSummary>> fetchMine(ChatGroupMineQuery query) override;
    QCoro::Task<CursorPage<ChatGroupSummary>>
    fetchRecommendations(std::optional<QString> cursor) override;
    QCoro::Task<CursorPage<ChatGroupMember>> fetchMembers(qint64 groupId,
                                                          ChatGroupMembersQuery query) override;
    QCoro::Task<ChatGroupMember> updateMemberRole(qint64 groupId, ChatGroupMember member,
                                                  QString role) override;
    QCoro::Task<ChatGroupMember> updateMemberMute(qint64 groupId, ChatGroupMember member,
                                                  std::optional<QDateTime> muteUntil) override;
    QCoro::Task<Json> removeMember(qint64 groupId, ChatGroupMember member) override;
    QCoro::Task<ChatGroupDetail> updateGroup(ChatGroupDetail group,
                                             ChatGroupUpdate update) override;
    QCoro::Task<Json> setMembership(qint64 groupId, ChatGroupMembershipChange change,
                                    std::optional<QString> applicationMessage) override;
    QCoro::Task<QList<ChatGroupInvitationSummary>>
    createInvitations(qint64 groupId, QString key, QList<ChatGroupInvitee> invitees) override;
    QCoro::Task<CursorPage<ChatGroupInvitationSummary>>
    fetchInvitations(std::optional<QString> cursor, QString direction,
                     std::optional<QString> status) override;
    QCoro::Task<Json> decideInvitation(qint64 invitationId, QString decision, QString key) override;
    QCoro::Task<Json> cancelInvitation(qint64 invitationId, QString key) override;
    QCoro::Task<ChatGroupInviteCode> createInviteCode(qint64 groupId, QString key) override;
    QCoro::Task<Json> redeemInviteCode(QString inviteCode, QString key,
                                       std::optional<QString> applicationMessage) override;
    QCoro::Task<CursorPage<ChatGroupJoinApplication>>
    fetchJoinApplications(qint64 groupId, std::optional<QString> cursor) override;
    QCoro::Task<Json> decideJoinApplication(qint64 groupId, qint64 applicationId, QString decision,
                                            QString key) override;
    QCoro::Task<> dissolveGroup(qint64 groupId, QString confirmationToken, QString key) override;
    QCoro::Task<ChatGroupConversationPreference>
    fetchConversationPreference(qint64 groupId) override;
    QCoro::Task<ChatGroupConversationPreference>
    updateConversationPreference(qint64 groupId, ChatGroupPreferenceUpdate update) override;
    QCoro::Task<> reportGroup(qint64 groupId, QString reasonCode, std::optional<QString> reasonNote,
                              QStringList evidenceAssetIds, QString key) override;
    QCoro::Task<QString> prepareReportEvidence(QByteArray bytes, QString fileName,
                                               QString mimeType) override;
    // Fails with FormatException "建群授权返回的群标识不一致" when the answer
    // names another group.
    QCoro::Task<ChatGroupCreateAuthorization>
    createGroup(QString key, QList<ChatGroupInvitee> invitees,
                std::optional<QString> avatarAssetId) override;
    QCoro::Task<ChatGroupCreateAuthorization>
    recoverClientCreationAuthorization(qint64 groupId) override;
    // A group id of 0 or less, or a blank IM group id, fails at once with
    // ArgumentError "client group creation confirmation is incomplete".
    QCoro::Task<> confirmClientCreation(qint64 groupId, QString imGroupId) override;
    QCoro::Task<ChatGroupCreationBootstrap> fetchCreationBootstrap() override;
    // The viewer's one active group of that IM group id, read again in
    // detail; an owner's group whose IM side was created but never confirmed
    // is confirmed first.
    QCoro::Task<std::optional<ChatGroupDetail>>
    findActiveByProviderGroupId(QString imGroupId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<ImageUploadRepository> m_uploads;
};

} // namespace orvat
