/*
 * Ends a friendship at the service and then brings this device's state in line.
 * endFriendRelationship() awaits the block or remove call, checks that the session is still the
 * one it began with, and only then runs the clean-up. The clean-up itself awaits nothing: it
 * updates the shared provider state in one go and leaves the two refreshes running in the
 * background. The container is passed as a bare pointer, so it has to outlive the awaited call.
 */
#include "friend_relationship_actions.h"

#include "app/api/friend/friend_providers.h"
#include "app/api/friend/friend_relationship_revision.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/session/session_store.h"
#include "app/stores/friend/friend_contact_matches.h"
#include "app/stores/messages/c2c_guard_state.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QUuid>

namespace orvat {

namespace {

QString freshKey()
{
    // A new key on each call makes a second attempt a request of its own, not a repeat of the
    // first.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only the result is dropped: a failure reaches spawn's log line.
QCoro::Task<> withoutResult(QCoro::Task<FriendRelationshipSyncResult> work)
{
    co_await std::move(work);
}

} // namespace

// The sources are tried in order, and an id that is blank after trimming counts as missing: a
// given id of two spaces falls through to the friend list, and a blank one there falls through to
// the guard record.
std::optional<QString> resolvePeerImUserId(ProviderContainer &container, qint64 userId,
                                           const std::optional<QString> &imUserId)
{
    if (imUserId && !imUserId->trimmed().isEmpty())
        return imUserId->trimmed();
    // Only a list already loaded: a clean-up must not wait for a read.
    if (container.exists(friendsProvider)) {
        const AsyncValue<CursorPage<FriendSummary>> friends = container.read(friendsProvider);
        if (const CursorPage<FriendSummary> *page = friends.valueOrNull()) {
            for (const FriendSummary &entry : page->items) {
                if (entry.friendUserId != userId)
                    continue;
                const QString id = entry.imUserId.trimmed();
                if (!id.isEmpty())
                    return id;
            }
        }
    }
    const C2cGuardSnapshot snapshot = container.read(c2cGuardSnapshotProvider);
    if (const C2cGuardRecord *record = snapshot.recordFor(userId)) {
        const QString id = record->event.peerImUserId.trimmed();
        if (!id.isEmpty())
            return id;
    }
    return std::nullopt;
}

void cleanUpEndedFriendRelationship(ProviderContainer &container, qint64 userId,
                                    const std::optional<QString> &imUserId)
{
    // The cursor as the relationship ended, before anything here moves it.
    const qint64 guardCursor = container.read(c2cGuardSnapshotProvider).afterId;
    // Without a peer id only the chat part is skipped; the friend is still recorded as removed and
    // the lists still read again.
    if (const std::optional<QString> peer = resolvePeerImUserId(container, userId, imUserId)) {
        const ImConversationKey key{ImConversationKind::c2c, *peer};
        container.read(imConversationsProvider.notifier()).markC2cTerminatedLocally(key);
        // The shown lists filter by this set; the synchronisation confirms it later.
        QSet<QString> terminated = container.read(c2cTerminatedPeersProvider);
        // A repeated clean-up finds the peer already in the set and writes no new state.
        if (!terminated.contains(*peer)) {
            terminated.insert(*peer);
            container.read(c2cTerminatedPeersProvider.notifier()).setState(terminated);
        }
    }
    LocallyRemovedFriends removed = container.read(locallyRemovedFriendsProvider);
    removed.insert(userId, guardCursor);
    container.read(locallyRemovedFriendsProvider.notifier()).setState(removed);

    container.invalidate(friendsProvider);
    container.invalidate(incomingFriendRequestCountProvider);
    const int revision = container.read(friendRelationshipRevisionProvider);
    // Only the change matters: going from 7 to 8 tells whoever watches the revision that a
    // relationship has changed.
    container.read(friendRelationshipRevisionProvider.notifier()).setState(revision + 1);
    // Matches carry the relationship they were found with, now out of date.
    container.read(friendContactMatchesProvider.notifier()).clear();

    // Neither this refresh nor the synchronisation is awaited, so a failure in them cannot turn an
    // ending the service has accepted into a failed one.
    spawn(container.read(messageCenterSummaryProvider.notifier()).refreshSilently(),
          QStringLiteral("friend.relationship.summary"));
    const FriendRelationshipSynchronize synchronize =
        container.read(friendRelationshipSynchronizeProvider);
    // The provider may hold an empty function, in which case no synchronisation is started.
    if (synchronize)
        spawn(withoutResult(synchronize(LocalTermination::Reconcile)),
              QStringLiteral("friend.relationship.sync"));
}

QCoro::Task<bool> endFriendRelationship(ProviderContainer *container,
                                        FriendRelationshipAction action, qint64 userId,
                                        std::optional<QString> imUserId)
{
    // Taken before the request, to be compared once it returns.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    if (action == FriendRelationshipAction::block) {
        const std::shared_ptr<MineAccountRepository> repository =
            container->read(mineAccountRepositoryProvider);
        co_await repository->blockUser(QString::number(userId), freshKey());
    } else {
        const std::shared_ptr<FriendRepository> repository =
            container->read(friendRepositoryProvider);
        co_await repository->removeFriend(userId, freshKey());
    }
    // The service has ended the relationship by now, but the container may already belong to
    // another sign-in or to one being closed. Cleaning up then would change the wrong account's
    // lists, so the result is false and local state stays as it is.
    if (!(container->read(sessionIdentityProvider) == identity) ||
        container->read(sessionTerminationBarrierProvider))
        co_return false;
    cleanUpEndedFriendRelationship(*container, userId, imUserId);
    co_return true;
}

} // namespace orvat
