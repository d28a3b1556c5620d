#pragma once

#include "app/models/chat_group/chat_group_invitee.h"
#include "app/models/chat_group/chat_group_summary.h"

#include <QList>
#include <QSet>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// What the member picker starts from.
struct ManagedGroupMemberPickerRequest
{
    ChatGroupSummary group; // the managed group the members come from
    // The caller's whole selection, friends included; normalised on entry.
    QList<ChatGroupInvitee> initialSelection;
    qint64 currentUserId = 0; // never listed
    int maxSelection = 0;     // the most entries the whole selection may hold
    QSet<qint64> excludedUserIds;
};

// Shows ManagedGroupMemberPickerPage over `from`'s window as a page route and
// completes with the whole new selection (normalised, by user id) when the
// user taps "完成"; nothing when the page is closed any other way or cannot
// be shown. The caller's selection is never changed here.
QCoro::Task<std::optional<QList<ChatGroupInvitee>>>
pickManagedGroupMembers(QWidget *from, ManagedGroupMemberPickerRequest request);

} // namespace orvat
