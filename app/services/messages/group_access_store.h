#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

namespace orvat {

// How access to a group ended on this device.
struct GroupAccessEnd
{
    bool dissolved = false;
};
// Entries are shared objects: a caller confirms only the very entry it saw.
using GroupAccessEndRef = std::shared_ptr<const GroupAccessEnd>;

// Groups, by IM group id, whose access ended on this device (left, removed,
// dissolved): the conversation list hides them and the chat page refuses
// them. Empty for every session identity; in memory only. While it lives it
// applies every group ending the IM client reports.
class GroupAccessStore : public Notifier<QHash<QString, GroupAccessEndRef>>
{
public:
    // Records the end (a dissolved group stays dissolved), forgets the
    // group's stored display copy and cached messages where the display
    // cache is on. Ignored for a blank id.
    void end(const QString &imGroupId, bool dissolved);
    // Lifts the end of the detail's group when the service says it may be
    // entered again and `expected` is still the very entry there (both may be
    // absent). A group the service reports gone is ended instead.
    bool confirm(const ChatGroupDetail &detail, const GroupAccessEndRef &expected);
    // For each ended, not dissolved group among `visibleGroupIds`, asks the
    // service whether it is back and confirms it. Failures skip the group.
    QCoro::Task<> reconcile(QSet<QString> visibleGroupIds);
    // Ends every known group the service no longer lists among the user's
    // active groups, unless anything changed meanwhile. One run at a time;
    // a failed or broken paging changes nothing.
    QCoro::Task<> synchronizeMemberships(QSet<QString> knownGroupIds);

    quint64 generation() const { return m_generation; }

protected:
    QHash<QString, GroupAccessEndRef> build() override;

private:
    static QCoro::Task<> reconcileEntries(GroupAccessStore *self, NotifierLifetime alive,
                                          QSet<QString> visibleGroupIds);
    static QCoro::Task<> synchronize(GroupAccessStore *self, NotifierLifetime alive,
                                     QSet<QString> knownGroupIds);

    quint64 m_generation = 0;
    SharedTask<void> m_synchronizing;
    StreamSubscription m_events;
};
inline const NotifierProvider<GroupAccessStore> groupAccessProvider;

} // namespace orvat
