/*
 * Overlays the current user's profile on a copy of their own member row, matched by numeric id;
 * other rows come back as given.
 */
#include "group_management_member_profile.h"

#include "app/managers/ov_current_user_controller.h"

namespace orvat {

ChatGroupMember chatMemberProfile(Ref &ref, const ChatGroupMember &member)
{
    const std::optional<OVUser> &user = ref.watch(ovCurrentUserProvider);
    if (!user || user->numericId() != member.userId)
        return member;
    ChatGroupMember own = member;
    const QString nickname = user->nickname().value_or(QString()).trimmed();
    if (!nickname.isEmpty())
        own.nickname = nickname;
    // Unlike the nickname, the avatar has no fallback: a user without one clears the member's.
    own.avatarUrl = user->avatarUrl().value_or(QString());
    return own;
}

} // namespace orvat
