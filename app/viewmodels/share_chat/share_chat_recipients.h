#pragma once

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/models/friend/friend_summary.h"
#include "app/models/im/im_conversation.h"
#include "app/models/share/chat_share_recipient.h"
#include "app/stores/friend/friend_conversation_remarks.h"
#include "framework/state/provider.h"

#include <QList>

namespace orvat {

// The user's chats as the conversation list shows them, in its order. A
// friend's remark names a one-to-one chat; a group takes its profile's title
// and avatar, and its chat group id only while the group and the membership
// are both active (else the row cannot be chosen). Without loaded profiles
// (`profiles` null) no group gets an id.
QList<ChatShareRecipient> chatShareRecipients(const QList<ImConversation> &conversations,
                                              const FriendRemarkState &remarks,
                                              const ChatGroupConversationProfiles *profiles);

// Every friend with an IM user id, named by the remark else the nickname, and
// found also by the handle (or the public user code without one).
QList<ChatShareRecipient> friendShareRecipients(const QList<FriendSummary> &friends,
                                                const FriendRemarkState &remarks);

AsyncValue<QList<ChatShareRecipient>> shareChatRecipientsOf(Ref &ref);
inline const Provider<AsyncValue<QList<ChatShareRecipient>>>
    shareChatRecipientsProvider(shareChatRecipientsOf, AutoDispose);

AsyncValue<QList<ChatShareRecipient>> shareFriendRecipientsOf(Ref &ref);
inline const Provider<AsyncValue<QList<ChatShareRecipient>>>
    shareFriendRecipientsProvider(shareFriendRecipientsOf, AutoDispose);

} // namespace orvat
