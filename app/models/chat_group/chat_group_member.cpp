#include "chat_group_member.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupMember ChatGroupMember::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupMember m;
    m.userId = integer(at(object, "user_id"));
    m.nickname = text(at(object, "nickname"), m.nickname);
    m.role = text(at(object, "role"), m.role);
    m.status = text(at(object, "status"), m.status);
    m.version = integer(at(object, "version"));
    m.avatarUrl = text(at(object, "avatar_url"));
    m.nicknameSortKey = text(at(object, "nickname_sort_key"));
    m.imUserId = text(at(object, "im_user_id"));
    m.muteUntil = timestamp(at(object, "mute_until"));
    return m;
}

bool ChatGroupMember::isMutedAt(const QDateTime &now) const
{
    return muteUntil && *muteUntil > now;
}

ChatGroupMember ChatGroupMember::mergeState(const ChatGroupMember &fresh) const
{
    ChatGroupMember merged = *this;
    merged.role = fresh.role;
    merged.status = fresh.status;
    merged.version = fresh.version;
    merged.muteUntil = fresh.muteUntil;
    return merged;
}

} // namespace orvat
