#pragma once

#include "framework/state/provider.h"
#include "im_message_sound_sources.h"

#include <QList>
#include <QString>

namespace orvat {

// Whether the account muted a conversation, for the alert sounds. Unknown
// means muted: signed out, a group the account is not an active member of, a
// friend that is not exactly one known friend. Each is rebuilt for a new
// session identity and dropped when nobody listens, except that a group's
// or a friend's known answer is kept for the session.

// true when the group conversation of `imGroupId` is muted.
QCoro::Task<bool> loadMessageSoundGroupMuted(Ref ref, QString imGroupId);
inline const FutureProviderFamily<bool, QString>
    imMessageSoundGroupMutedProvider(loadMessageSoundGroupMuted, AutoDispose);

// The whole friend list, 50 per page. Fails with "好友身份映射未完整读取" when
// the pages do not add up (no cursor while more is announced, a cursor seen
// before, more than 100 pages).
QCoro::Task<QList<ImMessageSoundFriend>> loadMessageSoundFriends(Ref ref);
inline const FutureProvider<QList<ImMessageSoundFriend>>
    imMessageSoundFriendsProvider(loadMessageSoundFriends, AutoDispose);

// true when the private conversation with `imUserId` is muted.
QCoro::Task<bool> loadMessageSoundFriendMuted(Ref ref, QString imUserId);
inline const FutureProviderFamily<bool, QString>
    imMessageSoundFriendMutedProvider(loadMessageSoundFriendMuted, AutoDispose);

// The friend list did not read completely.
class MessageSoundFriendListError : public std::runtime_error
{
public:
    MessageSoundFriendListError();
    static QString message() { return QStringLiteral("好友身份映射未完整读取"); }
};

} // namespace orvat
