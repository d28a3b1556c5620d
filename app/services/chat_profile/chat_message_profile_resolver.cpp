/*
 * Looks up the sender of a message, trying what is already loaded before asking the server.
 * resolve() hands its sources to the coroutine run(), which goes through the loaded friends, the
 * group's mention candidates and the paged friend list, and returns at the first match. A source
 * that is absent has its step skipped. Around the requests it asks the caller's callback whether
 * the answer is still wanted. The factory ties the resolver to the signed-in session and supplies
 * the loaded friends.
 */
#include "chat_message_profile_resolver.h"

#include "app/api/friend/friend_providers.h"
#include "app/session/session_store.h"

#include <QSet>

namespace orvat {

namespace {

// Trims only the entry's id, so `imId` has to come in trimmed and non-empty: a blank one would
// match the first friend without an IM id. run() sees to both.
std::optional<FriendSummary> findFriend(const QList<FriendSummary> &friends, const QString &imId)
{
    for (const FriendSummary &entry : friends) {
        if (entry.imUserId.trimmed() == imId)
            return entry;
    }
    return std::nullopt;
}

// Expects a trimmed, non-empty `imId` just as findFriend() does.
std::optional<ChatGroupMember> findMember(const QList<ChatGroupMember> &members,
                                          const QString &imId)
{
    for (const ChatGroupMember &member : members) {
        if (member.imUserId.trimmed() == imId)
            return member;
    }
    return std::nullopt;
}

// The next cursor of a walk, or none when it ends (empty, seen before).
std::optional<QString> nextCursor(const std::optional<QString> &cursor, QSet<QString> &used)
{
    // The cursor is recorded as it is handed out, so one set must serve a whole walk: pages giving
    // a, b, a end at the second a.
    const QString next = cursor.value_or(QString()).trimmed();
    if (next.isEmpty() || used.contains(next))
        return std::nullopt;
    used.insert(next);
    return next;
}

} // namespace

ChatMessageProfileResolver::ChatMessageProfileResolver(
    std::shared_ptr<FriendRepository> friends, std::shared_ptr<ChatGroupRepository> groups,
    std::shared_ptr<ChatGroupMentionRepository> mentions, LoadedFriends loadedFriends)
    : m_parts{std::move(friends), std::move(groups), std::move(mentions), std::move(loadedFriends)}
{}

QCoro::Task<std::optional<ChatMessageSender>>
ChatMessageProfileResolver::resolve(std::optional<qint64> chatGroupId,
                                    ImConversationKey conversation, bool mine,
                                    QString senderImUserId, IsCurrent isCurrent)
{
    // The parts are copied into the coroutine, which lets a lookup finish after the resolver is
    // gone.
    return run(m_parts, chatGroupId, std::move(conversation), mine, std::move(senderImUserId),
               std::move(isCurrent));
}

QCoro::Task<std::optional<ChatMessageSender>>
ChatMessageProfileResolver::run(Parts parts, std::optional<qint64> chatGroupId,
                                ImConversationKey conversation, bool mine, QString senderImUserId,
                                IsCurrent isCurrent)
{
    // Without a callback the lookup counts as current throughout. The captured reference is to the
    // coroutine's own parameter, which lives in its frame across the waits.
    const auto current = [&isCurrent] { return !isCurrent || isCurrent(); };
    const QString imId = senderImUserId.trimmed();
    if (imId.isEmpty() || mine || !current())
        co_return std::nullopt;

    // A hit here ends the lookup before any request is awaited.
    if (parts.loadedFriends) {
        if (auto hit = findFriend(parts.loadedFriends(), imId))
            co_return ChatMessageSender{std::move(hit), std::nullopt};
    }

    if (conversation.kind == ImConversationKind::group && parts.mentions) {
        // An id of 0 or less counts as unknown and is looked up by the conversation's target id.
        // If no active group is found, the member walk is skipped and the friend list still gets
        // its turn.
        std::optional<qint64> groupId = chatGroupId;
        if ((!groupId || *groupId <= 0) && parts.groups &&
            !conversation.targetId.trimmed().isEmpty()) {
            const std::optional<ChatGroupDetail> group =
                co_await parts.groups->findActiveByProviderGroupId(conversation.targetId.trimmed());
            if (!current())
                co_return std::nullopt;
            groupId = group ? std::optional<qint64>(group->id) : std::nullopt;
        }
        if (groupId && *groupId > 0) {
            QSet<QString> used{QString()};
            std::optional<QString> cursor;
            // The first request goes without a cursor. Running into maxPages ends the walk as a
            // last page does, and the search moves on to the friend list.
            for (int page = 0; page < maxPages; ++page) {
                if (!current())
                    co_return std::nullopt;
                const CursorPage<ChatGroupMember> members =
                    co_await parts.mentions->fetchCandidates(*groupId, cursor, std::nullopt);
                if (!current())
                    co_return std::nullopt;
                // Members come before the paged friends, so a friend who is missing from the
                // loaded list but is among the candidates comes back as a member.
                if (auto hit = findMember(members.items, imId))
                    co_return ChatMessageSender{std::nullopt, std::move(hit)};
                cursor = nextCursor(members.nextCursor, used);
                if (!cursor)
                    break;
            }
        }
    }

    if (!parts.friends)
        co_return std::nullopt;
    // Starts over with its own set and cursor, since those of the member walk belong to another
    // list.
    QSet<QString> used{QString()};
    std::optional<QString> cursor;
    const QString noKeyword;
    for (int page = 0; page < maxPages; ++page) {
        if (!current())
            co_return std::nullopt;
        const CursorPage<FriendSummary> friends =
            co_await parts.friends->fetchFriends(cursor, noKeyword);
        if (!current())
            co_return std::nullopt;
        if (auto hit = findFriend(friends.items, imId))
            co_return ChatMessageSender{std::move(hit), std::nullopt};
        cursor = nextCursor(friends.nextCursor, used);
        if (!cursor)
            break;
    }
    co_return std::nullopt;
}

std::shared_ptr<ChatMessageProfileResolver> makeChatMessageProfileResolver(Ref &ref)
{
    // Watched, so that a change of identity builds a new resolver.
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    if (identity.userId.value_or(QString()).isEmpty())
        return nullptr;
    // The lambda outlives this call and needs a Ref of its own. It reads the friends instead of
    // watching them, so a change of the list does not rebuild the resolver.
    const Ref self = ref;
    return std::make_shared<ChatMessageProfileResolver>(
        ref.watch(friendRepositoryProvider), ref.watch(chatGroupRepositoryProvider),
        ref.watch(chatGroupMentionRepositoryProvider), [self]() -> QList<FriendSummary> {
            // A running lookup can outlast the provider, hence the test before the read.
            if (!self.mounted())
                return {};
            const AsyncValue<CursorPage<FriendSummary>> loaded = self.read(friendsProvider);
            const CursorPage<FriendSummary> *page = loaded.valueOrNull();
            // While the friends have no value yet, the list is empty and the search goes on to the
            // requests.
            return page ? page->items : QList<FriendSummary>{};
        });
}

} // namespace orvat
