#pragma once

#include "app/models/chat_group/chat_group_member.h"
#include "framework/state/provider.h"

#include <QHash>

namespace orvat {

inline size_t qHash(const ChatGroupMember &member, size_t seed = 0)
{
    return qHashMulti(seed, member.userId, member.version, member.nickname, member.avatarUrl,
                      member.role);
}

// A member as the group screens show it: the signed-in user's own row takes
// the user's current nickname (the member's when the user has none) and
// avatar, so a profile edit shows at once; every other member is unchanged.
ChatGroupMember chatMemberProfile(Ref &ref, const ChatGroupMember &member);
inline const ProviderFamily<ChatGroupMember, ChatGroupMember>
    chatMemberProfileProvider(chatMemberProfile, AutoDispose);

} // namespace orvat
