#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/session/session_state.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A change counter per group id; the key 0 stands for all groups.
using ChatGroupChangeCounters = QMap<qint64, qint64>;

// The one place that reloads what goes stale after the viewer joins, leaves,
// is admitted to or removed from a group, or after a management change: the
// group conversation profiles (names and pictures of the conversation list),
// the pending profile refreshes, the group summary cache and the groups tab.
//
// The state is a counter per group: widgets that show a group watch their
// group's counter (and 0) and reload when it moves. Every refresh takes a new
// generation of its group and applies its result only while that generation
// and the session identity are still current, so of two overlapping refreshes
// of one group only the later one writes. A new session identity rebuilds
// the coordinator empty, which abandons every refresh of the previous one.
class ChatGroupMembershipRefreshCoordinator : public Notifier<ChatGroupChangeCounters>
{
public:
    static constexpr qint64 kAllGroups = 0;

    // Without a positive id: all groups. Abandons the refreshes in flight of
    // those groups, drops their pending profile refreshes, reloads the group
    // conversation profiles, bumps the counter and asks for the groups tab.
    void markGroupChanged(std::optional<qint64> groupId = std::nullopt);

    // After the viewer's membership of `group` changed: asks for the groups
    // tab, bumps the group's counter and, for a group with an IM id, reads
    // its summary again into the pending profile refreshes (reloading every
    // profile when that read fails or is unusable). Completes when done or
    // abandoned; never fails.
    QCoro::Task<> refreshAfterMembershipChange(ChatGroupDetail group);

    // After a management change of `group` (an owner or administrator
    // changed): clears the signed-in account's group summary cache and every
    // pending profile refresh, reloads the profiles, then refreshes as after
    // a membership change. Never fails. The conversation list calls it after
    // a governance event.
    QCoro::Task<> refreshAfterGovernanceChange(ChatGroupDetail group);

protected:
    ChatGroupChangeCounters build() override;

private:
    // What a refresh must still match before it writes.
    struct RefreshScope
    {
        SessionIdentity identity;
        qint64 groupId = 0;
        qint64 generation = 0;
        QString imGroupId;
    };

    bool isCurrent(const RefreshScope &scope) const;
    void bump(qint64 groupId);
    void requestGroupsTab();

    static QCoro::Task<> runMembershipRefresh(ChatGroupMembershipRefreshCoordinator *self,
                                              NotifierLifetime alive, ChatGroupDetail group);
    static QCoro::Task<> runGovernanceRefresh(ChatGroupMembershipRefreshCoordinator *self,
                                              NotifierLifetime alive, ChatGroupDetail group);
    static QCoro::Task<> reloadProfiles(ChatGroupMembershipRefreshCoordinator *self,
                                        NotifierLifetime alive, RefreshScope scope);

    QHash<qint64, qint64> m_generations;
};

inline const NotifierProvider<ChatGroupMembershipRefreshCoordinator>
    chatGroupMembershipRefreshProvider;

} // namespace orvat
