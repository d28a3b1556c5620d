#pragma once

#include "app/api/chat_group/chat_group_repository.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider.h"
#include "group_invite_bootstrap.h"

#include <QSet>

namespace orvat {

// Who must not be invited, as far as the background scans got.
struct ChatGroupInviteExclusionsState
{
    // Active members of the group and users with a pending join application.
    QSet<qint64> excludedUserIds;
    bool syncing = false;
    bool membersScanned = false;
    bool applicationsScanned = false;
    bool skipped = false;
    bool partialFailure = false;

    static ChatGroupInviteExclusionsState scanning();
    static ChatGroupInviteExclusionsState skippedScan();

    friend bool operator==(const ChatGroupInviteExclusionsState &,
                           const ChatGroupInviteExclusionsState &) = default;
};

// Scans a group's active members and pending applications side by side,
// publishing each page's ids as it arrives. An ordinary member's viewer
// scans nothing (the service checks duplicates when the invitation is sent).
// Only the latest refresh publishes; a repeated cursor ends a scan.
class ChatGroupInviteExclusionsController : public StateNotifier<ChatGroupInviteExclusionsState>
{
public:
    ChatGroupInviteExclusionsController(std::shared_ptr<ChatGroupRepository> repository,
                                        ChatGroupInviteExclusionScope scope);

    // Completes when both scans have ended.
    QCoro::Task<> refresh();
    // The latest refresh, for those who must see the finished scan; done
    // at once when there was none.
    QCoro::Task<> latestRefresh() const;

private:
    enum class Scan { members, applications };
    static QCoro::Task<> runRefresh(ChatGroupInviteExclusionsController *self,
                                    NotifierLifetime alive, quint64 generation);
    static QCoro::Task<> runScan(ChatGroupInviteExclusionsController *self, NotifierLifetime alive,
                                 quint64 generation, Scan scan);
    // Static: a scan resumed after the controller has gone calls it to find
    // that out, and a member call on a destroyed object is itself undefined.
    static bool isCurrent(const ChatGroupInviteExclusionsController *self,
                          const NotifierLifetime &alive, quint64 generation);

    std::shared_ptr<ChatGroupRepository> m_repository;
    ChatGroupInviteExclusionScope m_scope;
    quint64 m_generation = 0;
    SharedTask<> m_latest;
};

std::shared_ptr<ChatGroupInviteExclusionsController>
makeChatGroupInviteExclusions(Ref &ref, const ChatGroupInviteExclusionScope &scope);
inline const StateNotifierProviderFamily<ChatGroupInviteExclusionsController,
                                         ChatGroupInviteExclusionScope>
    chatGroupInviteExclusionsProvider(makeChatGroupInviteExclusions, AutoDispose);

} // namespace orvat
