#pragma once

#include "app/api/chat_group/chat_group_mention_repository.h"
#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/friend/friend_repository.h"
#include "app/models/friend/friend_summary.h"
#include "app/models/im/im_conversation_key.h"
#include "framework/state/provider.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The sender of a message as found: a friend or a member of the group. Its
// user id opens the profile.
struct ChatMessageSender
{
    std::optional<FriendSummary> friendEntry;
    std::optional<ChatGroupMember> member;

    qint64 userId() const
    {
        return friendEntry ? friendEntry->friendUserId : member ? member->userId : 0;
    }
    friend bool operator==(const ChatMessageSender &, const ChatMessageSender &) = default;
};

// Finds who sent a message by the sender's IM user id, for opening their
// profile from an avatar: the loaded friend list, then (in a group) the
// group's mention candidates, last the friend list page by page. Every walk
// stops at an empty or repeated cursor and after 100 pages.
class ChatMessageProfileResolver
{
public:
    static constexpr int maxPages = 100;
    using LoadedFriends = std::function<QList<FriendSummary>()>;
    using IsCurrent = std::function<bool()>;

    ChatMessageProfileResolver(std::shared_ptr<FriendRepository> friends,
                               std::shared_ptr<ChatGroupRepository> groups,
                               std::shared_ptr<ChatGroupMentionRepository> mentions,
                               LoadedFriends loadedFriends);

    // None when nothing matches, the id is blank, the message is the viewer's
    // own, or `isCurrent` turns false (asked before each step and after each
    // request). Request failures propagate. `chatGroupId` (when known) saves
    // looking the group up by the conversation's IM group id.
    QCoro::Task<std::optional<ChatMessageSender>> resolve(std::optional<qint64> chatGroupId,
                                                          ImConversationKey conversation, bool mine,
                                                          QString senderImUserId,
                                                          IsCurrent isCurrent = {});

private:
    struct Parts
    {
        std::shared_ptr<FriendRepository> friends;
        std::shared_ptr<ChatGroupRepository> groups;
        std::shared_ptr<ChatGroupMentionRepository> mentions;
        LoadedFriends loadedFriends;
    };
    static QCoro::Task<std::optional<ChatMessageSender>>
    run(Parts parts, std::optional<qint64> chatGroupId, ImConversationKey conversation, bool mine,
        QString senderImUserId, IsCurrent isCurrent);

    Parts m_parts;
};

// Null without a signed-in user.
std::shared_ptr<ChatMessageProfileResolver> makeChatMessageProfileResolver(Ref &ref);
inline const Provider<std::shared_ptr<ChatMessageProfileResolver>>
    chatMessageProfileResolverProvider(makeChatMessageProfileResolver);

} // namespace orvat
