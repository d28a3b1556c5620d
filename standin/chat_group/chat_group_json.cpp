/*
 * Turns groups, members, invitations and join applications into the JSON the client receives,
 * reading whatever else is needed from World and changing nothing. The group functions take a
 * viewer, because role, mute and status depend on who asks; they look up that viewer's member row
 * first and reveal its details only while it is active. Rows that refer to a missing user or group
 * still produce an entry, with null where the missing data would stand. The small helpers in the
 * anonymous namespace keep these null rules the same across the answers.
 */
#include "chat_group_json.h"

#include "world/world.h"
#include "account/user_json.h"

namespace orvat::standin {

namespace {
constexpr int kAvatarMembers = 9;

// A default-constructed OrderedJson is null, so the key stays present in the answer even without a
// value.
OrderedJson textOrNull(const std::optional<QString> &text)
{
    return text ? OrderedJson(toStdString(*text)) : OrderedJson();
}

OrderedJson timeOrNull(std::optional<qint64> epochMillis)
{
    return epochMillis ? OrderedJson(isoUtc(*epochMillis)) : OrderedJson();
}

// A mute that has run out is no mute.
std::optional<qint64> activeMute(const ChatGroupMember &member, qint64 now)
{
    // The end itself no longer counts as muted: with muteUntil 1000, the mute is reported at 999
    // and gone at 1000.
    if (member.muteUntil && *member.muteUntil > now)
        return member.muteUntil;
    return std::nullopt;
}

// Active membership wins over a pending application, so the application is looked up only for
// viewers who are not active members. Someone who left and applied again is therefore "pending",
// and a former member without an application is "none".
QString membershipStatus(const World &world, const ChatGroupRecord &group,
                         const std::optional<ChatGroupMember> &member, qint64 viewerId)
{
    if (member && member->isActive())
        return QStringLiteral("active");
    if (world.social.joinApplications.pendingOf(group.id, viewerId))
        return QStringLiteral("pending");
    return QStringLiteral("none");
}

// The record has an id from the moment newChatGroup makes it, before any IM group exists. Holding
// it back until providerConfirmed keeps the client from opening a chat that is not there yet.
OrderedJson providerGroupId(const ChatGroupRecord &group)
{
    return group.providerConfirmed ? OrderedJson(toStdString(group.providerGroupId))
                                   : OrderedJson();
}
} // namespace

OrderedJson chatGroupDetailJson(const World &world, const ChatGroupRecord &group, qint64 viewerId,
                                qint64 now)
{
    const auto member = world.social.groups.member(group.id, viewerId);
    // Every use of member below depends on this flag, which is false both when there is no row and
    // when the row is no longer active. Dropping it from a condition could dereference an empty
    // optional.
    const bool active = member && member->isActive();
    const bool owner = active && member->isOwner();

    OrderedJson membership = OrderedJson::object();
    membership["role"] = active ? OrderedJson(toStdString(member->role)) : OrderedJson();
    membership["status"] = toStdString(membershipStatus(world, group, member, viewerId));
    membership["provider_sync_status"] =
        active ? OrderedJson(toStdString(member->providerSyncStatus)) : OrderedJson();
    membership["mute_until"] = active ? timeOrNull(activeMute(*member, now)) : OrderedJson();

    OrderedJson json = OrderedJson::object();
    json["id"] = group.id;
    json["name"] = toStdString(group.name);
    json["description"] = toStdString(group.description);
    json["status"] = toStdString(group.status);
    json["member_count"] = world.social.groups.activeMemberCount(group.id);
    json["join_policy"] = toStdString(group.joinPolicy);
    json["pinned_notice"] = toStdString(group.pinnedNotice);
    json["provider_group_id"] = providerGroupId(group);
    json["sync_status"] = toStdString(group.syncStatus);
    // The order matters: active is tested before member is dereferenced. All four must hold, so an
    // active member whose own provider sync is not "synced" cannot enter yet, even if the group
    // itself is ready.
    json["can_enter_chat"] = group.isActive() && group.providerConfirmed && active &&
                             member->providerSyncStatus == QLatin1String("synced");
    json["membership"] = membership;
    json["avatar_url"] = textOrNull(group.avatarUrl);
    json["member_limit"] = group.memberLimit;
    json["version"] = group.version;
    // The token that confirms dissolving goes only to the active owner and only while the group
    // still exists; other viewers get null.
    json["dissolution"] =
        owner && !group.isDissolved()
            ? OrderedJson{{"confirmation_token", toStdString(group.dissolutionToken)}}
            : OrderedJson();
    // These are the two values newChatGroup sets. withImGroup replaces both, so the flag turns
    // false once the IM group is made.
    json["client_creation_pending"] =
        group.status == QLatin1String("disabled") &&
        group.creationStatus == QLatin1String("client_create_authorized");
    json["group_code"] = toStdString(group.groupCode);
    json["group_handle"] = textOrNull(group.groupHandle);
    json["search_by_code_enabled"] = group.searchByCodeEnabled;
    json["read_receipts_enabled"] = group.readReceiptsEnabled;
    return json;
}

OrderedJson chatGroupSummaryJson(const World &world, const ChatGroupRecord &group, qint64 viewerId)
{
    const auto member = world.social.groups.member(group.id, viewerId);
    const bool active = member && member->isActive();

    OrderedJson faces = OrderedJson::array();
    // activeMembers lists the owner first, then admins, then the rest by joining time, so the
    // owner and admins take the first places in the avatar.
    for (const ChatGroupMember &face : world.social.groups.activeMembers(group.id)) {
        // The limit counts faces collected, not members visited. A member without a user row is
        // skipped without using up a place: with ten members and the third one missing, the other
        // nine are all shown.
        if (faces.size() == kAvatarMembers)
            break;
        const auto user = world.users.byId(face.userId);
        if (!user)
            continue;
        OrderedJson entry = OrderedJson::object();
        entry["user_id"] = user->id;
        entry["nickname"] = textOrNull(user->nickname);
        entry["avatar_url"] = textOrNull(user->avatarUrl);
        faces.push_back(entry);
    }
    const auto preference =
        world.conversationPreferences.find(viewerId, QStringLiteral("chat_group"), group.id);

    OrderedJson json = OrderedJson::object();
    json["id"] = group.id;
    json["name"] = toStdString(group.name);
    json["group_status"] = toStdString(group.status);
    // Counts all active members, so it can exceed the number of faces above.
    json["member_count"] = world.social.groups.activeMemberCount(group.id);
    json["my_role"] = active ? OrderedJson(toStdString(member->role)) : OrderedJson();
    json["my_status"] = toStdString(membershipStatus(world, group, member, viewerId));
    json["avatar_url"] = textOrNull(group.avatarUrl);
    json["provider_group_id"] = providerGroupId(group);
    json["avatar_members"] = faces;
    // Without a stored preference the conversation is not muted.
    json["mute_notifications"] = preference && preference->muteNotifications;
    json["joined_at"] = active ? OrderedJson(isoUtc(member->joinedAt)) : OrderedJson();
    json["join_policy"] = toStdString(group.joinPolicy);
    json["member_limit"] = group.memberLimit;
    return json;
}

OrderedJson chatGroupMemberJson(const World &world, const ChatGroupMember &member, qint64 now)
{
    const auto user = world.users.byId(member.userId);
    // profileOf needs a user, so a member whose user row is missing gets a stand-alone profile
    // holding just the id.
    const SocialProfile profile =
        user ? world.social.profiles.profileOf(*user) : SocialProfile{member.userId, {}, {}, {}};
    OrderedJson json = OrderedJson::object();
    json["user_id"] = member.userId;
    json["nickname"] = user ? textOrNull(user->nickname) : OrderedJson();
    // Role and status are given as stored, even for a member who is no longer active, unlike the
    // viewer's own role in the group answers.
    json["role"] = toStdString(member.role);
    json["status"] = toStdString(member.status);
    json["version"] = member.version;
    json["avatar_url"] = user ? textOrNull(user->avatarUrl) : OrderedJson();
    json["nickname_sort_key"] = toStdString(profile.nicknameSortKey);
    // A missing user gives an empty string here, while nickname and avatar become null.
    json["im_user_id"] = user ? toStdString(user->imUserId) : std::string();
    json["mute_until"] = timeOrNull(activeMute(member, now));
    return json;
}

OrderedJson invitationJson(const World &world, const GroupInvitation &invitation,
                           InvitationDirection direction)
{
    const auto group = world.social.groups.find(invitation.groupId);
    // The counterpart is the other side of the invitation: for an incoming one from user 7 to user
    // 9 it is 7, for the same one seen as outgoing it is 9.
    const auto counterpart =
        world.users.byId(direction == InvitationDirection::incoming ? invitation.inviterUserId
                                                                    : invitation.inviteeUserId);
    OrderedJson json = OrderedJson::object();
    json["id"] = invitation.id;
    json["application_id"] =
        invitation.applicationId ? OrderedJson(*invitation.applicationId) : OrderedJson();
    json["chat_group_id"] = invitation.groupId;
    json["chat_group_name"] = group ? OrderedJson(toStdString(group->name)) : OrderedJson();
    json["counterpart_nickname"] = counterpart ? textOrNull(counterpart->nickname) : OrderedJson();
    json["counterpart_avatar_url"] =
        counterpart ? textOrNull(counterpart->avatarUrl) : OrderedJson();
    json["status"] = toStdString(invitation.status);
    json["created_at"] = isoUtc(invitation.createdAt);
    json["inviter_user_id"] = invitation.inviterUserId;
    json["invitee_user_id"] = invitation.inviteeUserId;
    return json;
}

OrderedJson joinApplicationJson(const World &world, const JoinApplication &application)
{
    // Nickname and avatar come from the user's present record, so they follow later changes; the
    // message is the one stored with the application.
    const auto user = world.users.byId(application.userId);
    OrderedJson json = OrderedJson::object();
    json["id"] = application.id;
    json["chat_group_id"] = application.groupId;
    json["user_id"] = application.userId;
    json["nickname"] = user ? textOrNull(user->nickname) : OrderedJson();
    json["avatar_url"] = user ? textOrNull(user->avatarUrl) : OrderedJson();
    json["application_message"] = toStdString(application.applicationMessage);
    json["status"] = toStdString(application.status);
    json["request_source"] = toStdString(application.requestSource);
    json["created_at"] = isoUtc(application.createdAt);
    return json;
}

OrderedJson creationPolicyJson()
{
    OrderedJson json = OrderedJson::object();
    json["min_member_count"] = kMinGroupMembers;
    // This maximum and the memberLimit that newChatGroup stores are separate constants, both 200,
    // so changing one does not move the other.
    json["max_member_count"] = kMaxGroupMembers;
    json["max_invitees_per_command"] = kMaxInviteesPerCommand;
    json["group_type"] = "Public";
    json["can_create"] = true;
    return json;
}

} // namespace orvat::standin
