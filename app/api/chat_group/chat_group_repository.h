#pragma once

#include "app/models/chat_group/chat_group_conversation_preference.h"
#include "app/models/chat_group/chat_group_create_authorization.h"
#include "app/models/chat_group/chat_group_creation_bootstrap.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_invitation_summary.h"
#include "app/models/chat_group/chat_group_invite_code.h"
#include "app/models/chat_group/chat_group_invitee.h"
#include "app/models/chat_group/chat_group_join_application.h"
#include "app/models/chat_group/chat_group_member.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "app/models/feed/cursor_page.h"
#include "framework/state/provider.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Which of the viewer's groups a list holds.
enum class ChatGroupListScope { joined, managed };

struct ChatGroupMineQuery
{
    std::optional<QString> cursor;
    int limit = 50;
    ChatGroupListScope scope = ChatGroupListScope::joined;
    // Only the group of this IM group id; such a read bypasses the display cache.
    std::optional<QString> providerGroupId;
};

struct ChatGroupMembersQuery
{
    std::optional<QString> cursor;
    std::optional<QString> keyword;
    std::optional<QString> role;
};

// The keys a group update sends; those left unset are not sent.
struct ChatGroupUpdate
{
    std::optional<QString> name;
    std::optional<QString> pinnedNotice; // an empty text clears the notice
    std::optional<QString> avatarAssetId;
    std::optional<QString> joinPolicy;
};

// The keys a conversation preference update sends, and the version it
// replaces; those left unset are not sent.
struct ChatGroupPreferenceUpdate
{
    std::optional<bool> muteNotifications;
    std::optional<bool> pinned;
    std::optional<QString> conversationRemark; // an empty text clears the remark
    qint64 version = 0;
};

enum class ChatGroupMembershipChange { join, leave };

// The REST surface of chat groups. Every call fails with the network
// client's ApiException; argument errors are raised before any request.
// `key` is the caller's "Idempotency-Key", reused when it retries the same
// action. Results named Json are the envelope's data object, undecoded.
class ChatGroupRepository
{
public:
    virtual ~ChatGroupRepository() = default;

    virtual QCoro::Task<ChatGroupDetail> fetchDetail(qint64 groupId,
                                                     std::optional<QString> providerGroupId) = 0;
    virtual QCoro::Task<CursorPage<ChatGroupSummary>> fetchMine(ChatGroupMineQuery query) = 0;
    virtual QCoro::Task<CursorPage<ChatGroupSummary>>
    fetchRecommendations(std::optional<QString> cursor) = 0;
    virtual QCoro::Task<CursorPage<ChatGroupMember>> fetchMembers(qint64 groupId,
                                                                  ChatGroupMembersQuery query) = 0;
    virtual QCoro::Task<ChatGroupMember> updateMemberRole(qint64 groupId, ChatGroupMember member,
                                                          QString role) = 0;
    // No time lifts the mute.
    virtual QCoro::Task<ChatGroupMember> updateMemberMute(qint64 groupId, ChatGroupMember member,
                                                          std::optional<QDateTime> muteUntil) = 0;
    virtual QCoro::Task<Json> removeMember(qint64 groupId, ChatGroupMember member) = 0;
    virtual QCoro::Task<ChatGroupDetail> updateGroup(ChatGroupDetail group,
                                                     ChatGroupUpdate update) = 0;
    virtual QCoro::Task<Json> setMembership(qint64 groupId, ChatGroupMembershipChange change,
                                            std::optional<QString> applicationMessage) = 0;
    virtual QCoro::Task<QList<ChatGroupInvitationSummary>>
    createInvitations(qint64 groupId, QString key, QList<ChatGroupInvitee> invitees) = 0;
    virtual QCoro::Task<CursorPage<ChatGroupInvitationSummary>>
    fetchInvitations(std::optional<QString> cursor, QString direction,
                     std::optional<QString> status) = 0;
    virtual QCoro::Task<Json> decideInvitation(qint64 invitationId, QString decision,
                                               QString key) = 0;
    virtual QCoro::Task<Json> cancelInvitation(qint64 invitationId, QString key) = 0;
    virtual QCoro::Task<ChatGroupInviteCode> createInviteCode(qint64 groupId, QString key) = 0;
    virtual QCoro::Task<Json> redeemInviteCode(QString inviteCode, QString key,
                                               std::optional<QString> applicationMessage) = 0;
    virtual QCoro::Task<CursorPage<ChatGroupJoinApplication>>
    fetchJoinApplications(qint64 groupId, std::optional<QString> cursor) = 0;
    virtual QCoro::Task<Json> decideJoinApplication(qint64 groupId, qint64 applicationId,
                                                    QString decision, QString key) = 0;
    virtual QCoro::Task<> dissolveGroup(qint64 groupId, QString confirmationToken, QString key) = 0;
    virtual QCoro::Task<ChatGroupConversationPreference>
    fetchConversationPreference(qint64 groupId) = 0;
    virtual QCoro::Task<ChatGroupConversationPreference>
    updateConversationPreference(qint64 groupId, ChatGroupPreferenceUpdate update) = 0;
    virtual QCoro::Task<> reportGroup(qint64 groupId, QString reasonCode,
                                      std::optional<QString> reasonNote,
                                      QStringList evidenceAssetIds, QString key) = 0;
    // The uploaded image's asset id.
    virtual QCoro::Task<QString> prepareReportEvidence(QByteArray bytes, QString fileName,
                                                       QString mimeType) = 0;
    virtual QCoro::Task<ChatGroupCreateAuthorization>
    createGroup(QString key, QList<ChatGroupInvitee> invitees,
                std::optional<QString> avatarAssetId) = 0;
    virtual QCoro::Task<ChatGroupCreateAuthorization>
    recoverClientCreationAuthorization(qint64 groupId) = 0;
    virtual QCoro::Task<> confirmClientCreation(qint64 groupId, QString imGroupId) = 0;
    virtual QCoro::Task<ChatGroupCreationBootstrap> fetchCreationBootstrap() = 0;
    // The viewer's active, enterable group behind an IM group id; nothing
    // when there is none.
    virtual QCoro::Task<std::optional<ChatGroupDetail>>
    findActiveByProviderGroupId(QString imGroupId) = 0;
};

// One per session identity, on the network client and the image uploads.
std::shared_ptr<ChatGroupRepository> makeChatGroupRepository(Ref &ref);
inline const Provider<std::shared_ptr<ChatGroupRepository>>
    chatGroupRepositoryProvider(makeChatGroupRepository);

} // namespace orvat
