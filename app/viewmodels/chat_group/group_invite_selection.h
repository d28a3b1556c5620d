#pragma once

#include "app/models/chat_group/chat_group_invitation_summary.h"
#include "app/models/chat_group/chat_group_invitee.h"
#include "app/models/friend/friend_summary.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace orvat {

// The friends the invite page lists: positive ids, neither the viewer nor
// excluded, matching the search text (trimmed, case-blind) in the shown
// name, the nickname or the nickname's sort key. An empty search matches all.
QList<FriendSummary>
listedInviteFriends(const QList<FriendSummary> &friends, qint64 viewerId,
                    const QSet<qint64> &excluded, const QString &searchText,
                    const std::function<QString(const FriendSummary &)> &shown);

// The invitees chosen on the invite page, in the order they were chosen, one
// per user, with the idempotency key of the command being tried: every
// change of the selection drops the key, so a retry of an unchanged
// selection repeats it and a changed one gets a new one.
class ChatGroupInviteSelection
{
public:
    const QList<ChatGroupInvitee> &entries() const { return m_entries; }
    const ChatGroupInvitee *find(qint64 userId) const;
    bool contains(qint64 userId) const { return find(userId) != nullptr; }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Ticks or unticks a friend; the notice to show when nothing changed.
    std::optional<QString> toggleFriend(qint64 friendId, bool excluded, int maxSelection);
    // Drops the entries of users now excluded; true when any was dropped.
    bool dropExcluded(const QSet<qint64> &excluded);
    // The member picker's answer becomes the whole selection: normalised in
    // its order, without the viewer and the excluded, at most `maxSelection`.
    void replaceWith(const QList<ChatGroupInvitee> &picked, qint64 viewerId,
                     const QSet<qint64> &excluded, int maxSelection);
    void clear();

    // What a submission may send: the entries that are not the viewer, not
    // excluded, and (unless managed groups are allowed) friends only,
    // normalised by user id.
    QList<ChatGroupInvitee> sendable(qint64 viewerId, const QSet<qint64> &excluded,
                                     bool managedGroupsAllowed) const;

    // The key of the command being tried; made on first use.
    QString requestKey();
    const std::optional<QString> &currentRequestKey() const { return m_requestKey; }

private:
    void changed() { m_requestKey.reset(); }

    QList<ChatGroupInvitee> m_entries;
    std::optional<QString> m_requestKey;
};

// The toast after a successful invitation command, from the statuses of the
// invitations it returned ("active": joined, "pending": sent to review).
QString invitationResultText(const QList<ChatGroupInvitationSummary> &invitations);

// The line under a member of the member picker: where the user was picked
// from, or the group it would come from.
QString managedMemberSourceLabel(const ChatGroupInvitee *selected, qint64 pickerGroupId,
                                 const QString &groupName);

} // namespace orvat
