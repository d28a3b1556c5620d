#include "chat_group_summary.h"

#include "chat_group_json_readers.h"

namespace orvat {

ChatGroupAvatarMember ChatGroupAvatarMember::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupAvatarMember member;
    member.userId = integer(at(object, "user_id"));
    member.nickname = text(at(object, "nickname"), member.nickname);
    member.avatarUrl = text(at(object, "avatar_url"));
    return member;
}

ChatGroupSummary ChatGroupSummary::fromJson(const Json &object)
{
    using namespace groupjson;
    ChatGroupSummary s;
    s.id = integer(at(object, "id"));
    s.memberCount = integer(at(object, "member_count"));
    s.name = shownGroupName(at(object, "name"), s.memberCount);
    s.status = text(first(object, {"group_status", "status"}), s.status);
    s.viewerRole = text(first(object, {"my_role", "role"}), s.viewerRole);
    s.membershipStatus =
        text(first(object, {"my_status", "membership_status", "status"}), s.membershipStatus);
    s.avatarUrl = text(at(object, "avatar_url"));
    s.providerGroupId = optionalText(at(object, "provider_group_id"));
    if (const Json *members = at(object, "avatar_members"); members && members->is_array()) {
        for (const Json &member : *members) {
            if (s.avatarMembers.size() == kMaxAvatarMembers)
                break;
            if (member.is_object())
                s.avatarMembers.append(ChatGroupAvatarMember::fromJson(member));
        }
    }
    s.muteNotifications = lenientFlag(at(object, "mute_notifications"));
    s.joinedAt = timestamp(at(object, "joined_at"));
    s.joinPolicy = text(at(object, "join_policy"), s.joinPolicy);
    s.memberLimit = integer(at(object, "member_limit"));
    return s;
}

bool ChatGroupSummary::isJoined() const
{
    return membershipStatus == QStringLiteral("active");
}

bool ChatGroupSummary::isJoinApplicationPending() const
{
    return membershipStatus == QStringLiteral("pending");
}

bool ChatGroupSummary::canRequestJoin() const
{
    const bool knownPolicy =
        joinPolicy == QStringLiteral("open") || joinPolicy == QStringLiteral("approval");
    const bool roomLeft = memberLimit <= 0 || memberCount < memberLimit;
    return status == QStringLiteral("active") && !isJoined() && !isJoinApplicationPending() &&
           knownPolicy && roomLeft;
}

} // namespace orvat
