/*
 * Builds the rows for sharing into a chat, from the conversations or from the friends. The two
 * plain functions turn loaded data into rows, and the two provider functions watch the sources and
 * feed them. Watching means a changed remark, profile or list produces the rows anew. A source
 * that failed but still has a value yields its error together with the rows made from that value.
 */
#include "share_chat_recipients.h"

#include "app/api/friend/friend_providers.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/stores/friend/visible_friends.h"

namespace orvat {

namespace {

const QString kActive = QStringLiteral("active");

// Lets shareChatRecipientsOf leave the group profiles unwatched when no conversation needs them.
bool hasGroup(const QList<ImConversation> &conversations)
{
    for (const ImConversation &conversation : conversations) {
        if (conversation.key.kind == ImConversationKind::group)
            return true;
    }
    return false;
}

// A loaded list, else its state carried over with an empty value.
template <typename From>
AsyncValue<QList<ChatShareRecipient>> unloaded(const AsyncValue<From> &source)
{
    // Called only when the source has no value, so what remains is its error or the wait for it.
    if (source.hasError())
        return AsyncValue<QList<ChatShareRecipient>>::error(source.error());
    return AsyncValue<QList<ChatShareRecipient>>::loading();
}

} // namespace

QList<ChatShareRecipient> chatShareRecipients(const QList<ImConversation> &conversations,
                                              const FriendRemarkState &remarks,
                                              const ChatGroupConversationProfiles *profiles)
{
    QList<ChatShareRecipient> rows;
    rows.reserve(conversations.size());
    for (const ImConversation &conversation : conversations) {
        // The trimmed id serves the empty check and the lookups, while the row keeps the key as it
        // came. A conversation with a blank id is left out, so there may be fewer rows than
        // conversations.
        const QString target = conversation.key.targetId.trimmed();
        if (target.isEmpty())
            continue;
        ChatShareRecipient row;
        row.conversation = conversation.key;
        row.title = conversation.title;
        row.avatarUrl = conversation.avatarUrl;
        if (conversation.key.kind == ImConversationKind::c2c) {
            const QString remark = remarks.remarks.value(target).trimmed();
            if (!remark.isEmpty())
                row.title = remark;
        } else if (profiles) {
            // Profiles are looked up by the conversation's target id, but the id given to the row
            // is the profile's own. A group without a profile keeps the conversation's title and
            // avatar and gets no id.
            const auto found = profiles->constFind(target);
            if (found != profiles->cend()) {
                row.title = found->name;
                // A blank profile avatar does not wipe out the one from the conversation; the name
                // has no such check and replaces the title as it is.
                if (!found->avatarUrl.trimmed().isEmpty())
                    row.avatarUrl = found->avatarUrl;
                if (found->status == kActive && found->membershipStatus == kActive)
                    row.chatGroupId = found->id;
            }
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<ChatShareRecipient> friendShareRecipients(const QList<FriendSummary> &friends,
                                                const FriendRemarkState &remarks)
{
    QList<ChatShareRecipient> rows;
    rows.reserve(friends.size());
    for (const FriendSummary &person : friends) {
        const QString imUserId = person.imUserId.trimmed();
        if (imUserId.isEmpty())
            continue;
        ChatShareRecipient row;
        row.conversation = {ImConversationKind::c2c, imUserId};
        const QString remark = remarks.remarks.value(imUserId).trimmed();
        row.title = remark.isEmpty() ? person.nickname : remark;
        if (!person.avatarUrl.trimmed().isEmpty())
            row.avatarUrl = person.avatarUrl;
        row.peerUserId = person.friendUserId;
        const QString handle = person.handle.trimmed();
        // The nickname is included because a remark may have taken its place in the title.
        // Nickname "Ann" with a blank handle and the code "42" gives "Ann 42".
        row.searchText = person.nickname + QLatin1Char(' ') +
                         (handle.isEmpty() ? person.publicUserCode : handle);
        rows.append(std::move(row));
    }
    return rows;
}

AsyncValue<QList<ChatShareRecipient>> shareChatRecipientsOf(Ref &ref)
{
    const AsyncValue<QList<ImConversation>> conversations =
        ref.watch(displayedImConversationsProvider);
    // Watched before the early return below, so the remarks are followed even while the
    // conversations are loading.
    const FriendRemarkState remarks = ref.watch(friendConversationRemarksProvider);
    const QList<ImConversation> *list = conversations.valueOrNull();
    if (!list)
        return unloaded(conversations);
    // Group profiles count only when read without error.
    const ChatGroupConversationProfiles *profiles = nullptr;
    // Declared outside the block because `profiles` points into it and is used after the block
    // ends.
    AsyncValue<ChatGroupConversationProfiles> groups;
    if (hasGroup(*list)) {
        groups = ref.watch(chatGroupConversationProfilesProvider);
        // A failed read counts as no profiles even if an older value is still there, so no group
        // gets an id from outdated membership.
        if (!groups.hasError())
            profiles = groups.valueOrNull();
    }
    auto rows =
        AsyncValue<QList<ChatShareRecipient>>::data(chatShareRecipients(*list, remarks, profiles));
    return conversations.hasError()
               ? AsyncValue<QList<ChatShareRecipient>>::error(conversations.error())
                     .withPreviousValue(rows)
               : rows;
}

AsyncValue<QList<ChatShareRecipient>> shareFriendRecipientsOf(Ref &ref)
{
    const AsyncValue<CursorPage<FriendSummary>> friends = ref.watch(visibleFriendsProvider);
    const FriendRemarkState remarks = ref.watch(friendConversationRemarksProvider);
    const CursorPage<FriendSummary> *page = friends.valueOrNull();
    if (!page)
        return unloaded(friends);
    auto rows =
        AsyncValue<QList<ChatShareRecipient>>::data(friendShareRecipients(page->items, remarks));
    // The error carries the rows along, so a failed refresh does not empty the list.
    return friends.hasError() ? AsyncValue<QList<ChatShareRecipient>>::error(friends.error())
                                    .withPreviousValue(rows)
                              : rows;
}

} // namespace orvat
