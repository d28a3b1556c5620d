#pragma once

#include "app/api/chat_group/chat_group_repository.h"
#include "app/models/chat_group/chat_group_creation_policy.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "chat_group_key.h"
#include "framework/state/provider.h"

#include <QHashFunctions>
#include <QList>
#include <stdexcept>

namespace orvat {

// The invite page cannot start: its message says why.
class ChatGroupInviteStateError : public std::runtime_error
{
public:
    explicit ChatGroupInviteStateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromStdString(what()); }
};

// Which exclusion scan a viewer gets: members never scan.
struct ChatGroupInviteExclusionScope
{
    qint64 groupId = 0;
    bool scanEnabled = false;

    friend bool operator==(const ChatGroupInviteExclusionScope &,
                           const ChatGroupInviteExclusionScope &) = default;
    // A hidden friend: a qHash in the namespace would hide Qt's for the
    // integer keys of other families.
    friend size_t qHash(const ChatGroupInviteExclusionScope &scope, size_t seed = 0)
    {
        return qHashMulti(seed, scope.groupId, scope.scanEnabled);
    }
};

// What the invite page needs before it shows anything.
struct ChatGroupInviteBootstrapData
{
    ChatGroupDetail detail;
    ChatGroupCreationPolicy policy;
    QList<ChatGroupSummary> managedGroups; // other groups the viewer manages
    qint64 currentUserId = 0;

    // An active member (owner, admin or member) of an active group.
    bool canInvite() const;
    // Owners and administrators may also pick members of managed groups.
    bool canUseManagedGroupSources() const;
    ChatGroupInviteExclusionScope exclusionScope() const;
    // How many people one command may still invite; 0 when the group is full.
    int maxSelectionCount() const;

    friend bool operator==(const ChatGroupInviteBootstrapData &,
                           const ChatGroupInviteBootstrapData &) = default;
};

// Reads the group; for a viewer who may invite, the creation limits and (for
// a manager) the other managed groups. Fails with ChatGroupInviteStateError
// "当前用户信息尚未恢复" when the signed-in user's id is unknown.
QCoro::Task<ChatGroupInviteBootstrapData> loadChatGroupInviteBootstrap(Ref ref, ChatGroupKey key);
inline const FutureProviderFamily<ChatGroupInviteBootstrapData, ChatGroupKey>
    chatGroupInviteBootstrapProvider(loadChatGroupInviteBootstrap, AutoDispose);

} // namespace orvat
