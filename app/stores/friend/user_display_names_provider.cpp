/*
 * Joins the friend remarks with the visible friend list into one immutable name resolver. Remarks
 * keyed by user id are filtered first; then each visible friend's remark is completed from the
 * IM-id map and copied to the friend's creator id. All inputs are watched, so a change in one of
 * them leads to a new object.
 */
#include "user_display_names_provider.h"

#include "app/session/session_store.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "friend_conversation_remarks.h"
#include "visible_friends.h"

namespace orvat {

std::shared_ptr<const UserDisplayNames> userDisplayNamesOf(Ref &ref)
{
    const bool authenticated = ref.watch(
        sessionStoreProvider.select([](const SessionState &s) { return s.isAuthenticated(); }));
    if (!authenticated || ref.watch(sessionTerminationBarrierProvider))
        return std::make_shared<const UserDisplayNames>();
    const FriendRemarkState remarks = ref.watch(friendConversationRemarksProvider);
    const LocallyRemovedFriends removed = ref.watch(locallyRemovedFriendsProvider);
    const C2cGuardSnapshot guards = ref.watch(c2cGuardSnapshotProvider);
    const AsyncValue<CursorPage<FriendSummary>> friends = ref.watch(visibleFriendsProvider);
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);

    QHash<QString, QString> byUserId = remarks.businessRemarks;
    for (auto it = byUserId.begin(); it != byUserId.end();) {
        const qint64 friendUserId = it.key().toLongLong();
        const C2cGuardRecord *record = guards.recordFor(friendUserId);
        const bool dropped = removed.contains(friendUserId) || (record && record->isTerminated()) ||
                             (identity.userId && it.key() == *identity.userId);
        // erase() already returns the following entry, so the iterator is advanced only when the
        // entry stays.
        it = dropped ? byUserId.erase(it) : std::next(it);
    }
    QHash<qint64, QString> byCreatorId;
    // Until the list has data the creator map stays empty, while remarks by user id still resolve.
    if (const CursorPage<FriendSummary> *page = friends.valueOrNull()) {
        for (const FriendSummary &item : page->items) {
            const QString userId = QString::number(item.friendUserId);
            QString remark = byUserId.value(userId);
            // Reached when the user id has no entry, for instance because it was erased above for
            // a removal although the friend is visible again. Trimming matches the form of the
            // remark keys.
            if (remark.isEmpty())
                remark = remarks.remarks.value(item.imUserId.trimmed());
            if (remark.isEmpty())
                continue;
            byUserId.insert(userId, remark);
            if (item.creatorId.value_or(0) > 0)
                byCreatorId.insert(*item.creatorId, remark);
        }
    }
    return std::make_shared<const UserDisplayNames>(std::move(byUserId), remarks.remarks,
                                                    std::move(byCreatorId));
}

} // namespace orvat
