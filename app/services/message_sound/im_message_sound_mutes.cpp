/*
 * Answers whether a group or friend conversation is muted by asking the sound directory, and reads
 * the paged friend list that the friend lookup matches IM ids against. Signed-out callers are
 * answered before any request. Both mute lookups take a keep-alive link before their first
 * request; they close it when a request fails or no clear match is found, so that such an answer
 * can be dropped and asked for again.
 */
#include "im_message_sound_mutes.h"

#include "app/session/session_store.h"

#include <QSet>

namespace orvat {

namespace {

constexpr int kMaxFriendPages = 100;

// Watches the identity rather than reading it, so a lookup is rebuilt when the session changes. A
// missing user id counts as an empty one.
bool signedOut(const Ref &ref)
{
    return ref.watch(sessionIdentityProvider).userId.value_or(QString()).isEmpty();
}

} // namespace

MessageSoundFriendListError::MessageSoundFriendListError()
    : std::runtime_error(message().toStdString())
{}

QCoro::Task<bool> loadMessageSoundGroupMuted(Ref ref, QString imGroupId)
{
    if (signedOut(ref))
        co_return true;
    KeepAliveLink keep = ref.keepAlive();
    const std::shared_ptr<ImMessageSoundDirectory> directory =
        ref.read(imMessageSoundDirectoryProvider);
    QList<ImMessageSoundGroup> groups;
    try {
        groups = co_await directory->fetchMyGroups(1, imGroupId);
    } catch (...) {
        keep.close();
        throw;
    }
    // The single record returned must be the group that was asked for. Its id is trimmed but
    // imGroupId is not, so the caller has to pass it without outer spaces to get a match.
    const bool member = groups.size() == 1 && groups.first().status == QLatin1String("active") &&
                        groups.first().membershipStatus == QLatin1String("active") &&
                        groups.first().providerGroupId.trimmed() == imGroupId;
    if (!member) {
        keep.close();
        co_return true;
    }
    co_return groups.first().muteNotifications;
}

QCoro::Task<QList<ImMessageSoundFriend>> loadMessageSoundFriends(Ref ref)
{
    if (signedOut(ref))
        co_return {};
    const std::shared_ptr<ImMessageSoundDirectory> directory =
        ref.read(imMessageSoundDirectoryProvider);
    QList<ImMessageSoundFriend> friends;
    std::optional<QString> cursor;
    QSet<QString> seen;
    for (int page = 1;; ++page) {
        // Tested before the request: when page 100 still announces more, the load fails without
        // asking for page 101.
        if (page > kMaxFriendPages)
            throw MessageSoundFriendListError();
        const ImMessageSoundFriendPage loaded = co_await directory->fetchFriends(cursor);
        // The provider may be gone after the wait; the rest of the list is then not requested.
        if (!ref.mounted())
            co_return {};
        friends.append(loaded.items);
        if (!loaded.hasMore)
            co_return friends;
        const QString next = loaded.nextCursor.value_or(QString());
        // A repeated cursor would walk the same pages again. With the cursors A, B, A the load
        // fails after the third page instead of running on to the page limit.
        if (next.isEmpty() || seen.contains(next))
            throw MessageSoundFriendListError();
        seen.insert(next);
        cursor = next;
    }
}

QCoro::Task<bool> loadMessageSoundFriendMuted(Ref ref, QString imUserId)
{
    if (signedOut(ref))
        co_return true;
    KeepAliveLink keep = ref.keepAlive();
    const SharedTask<QList<ImMessageSoundFriend>> pending =
        ref.read(imMessageSoundFriendsProvider.future());
    QList<ImMessageSoundFriend> friends;
    try {
        friends = co_await pending;
    } catch (...) {
        keep.close();
        throw;
    }
    if (!ref.mounted())
        co_return true;

    QList<ImMessageSoundFriend> matches;
    for (const ImMessageSoundFriend &candidate : friends) {
        if (candidate.imUserId.trimmed() == imUserId)
            matches.append(candidate);
    }
    // Two friends with the same IM id leave it open whose mute applies, and 0 is the default of a
    // record without a user id, so neither is looked up.
    if (matches.size() == 1 && matches.first().friendUserId > 0) {
        const std::shared_ptr<ImMessageSoundDirectory> directory =
            ref.read(imMessageSoundDirectoryProvider);
        try {
            const bool muted = co_await directory->fetchFriendMuted(matches.first().friendUserId);
            co_return muted;
        } catch (...) {
            // A failure is not kept: the next message asks again.
            keep.close();
            throw;
        }
    }
    // Not exactly one friend: the list may be old, so the next check reads it again.
    const AsyncValue<QList<ImMessageSoundFriend>> current = ref.read(imMessageSoundFriendsProvider);
    // Drops the list only while it is still the one searched above; a list reloaded in the
    // meantime is newer and stays.
    if (!current.isLoading() && current.valueOrNull() && *current.valueOrNull() == friends)
        ref.invalidate(imMessageSoundFriendsProvider);
    keep.close();
    co_return true;
}

} // namespace orvat
