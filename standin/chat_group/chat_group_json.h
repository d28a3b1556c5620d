#pragma once

#include "framework/json/json.h"
#include "chat_group_invitations.h"
#include "chat_group_join_applications.h"
#include "chat_groups.h"

namespace orvat::standin {

class World;

// One group as its detail endpoints answer it to `viewerId`: `id`, `name`,
// `description`, `status`, `member_count`, `join_policy`, `pinned_notice`,
// `provider_group_id` (null until the IM group exists), `sync_status`,
// `can_enter_chat`, `membership` {`role`, `status` ("active", "pending",
// "none"), `provider_sync_status`, `mute_until`}, `avatar_url`,
// `member_limit`, `version`, `dissolution` ({`confirmation_token`} for the
// owner, else null), `client_creation_pending`, `group_code`, `group_handle`,
// `search_by_code_enabled`, `read_receipts_enabled`.
OrderedJson chatGroupDetailJson(const World &world, const ChatGroupRecord &group, qint64 viewerId,
                                qint64 now);

// One entry of a group list for `viewerId`: `id`, `name`, `group_status`,
// `member_count`, `my_role`, `my_status`, `avatar_url`, `provider_group_id`,
// `avatar_members` (the first 9 members: `user_id`, `nickname`,
// `avatar_url`), `mute_notifications`, `joined_at`, `join_policy`,
// `member_limit`.
OrderedJson chatGroupSummaryJson(const World &world, const ChatGroupRecord &group, qint64 viewerId);

// One member: `user_id`, `nickname`, `role`, `status`, `version`,
// `avatar_url`, `nickname_sort_key`, `im_user_id`, `mute_until` (null when
// not muted at `now`).
OrderedJson chatGroupMemberJson(const World &world, const ChatGroupMember &member, qint64 now);

// One invitation seen from `direction`: `id`, `application_id`,
// `chat_group_id`, `chat_group_name`, `counterpart_nickname`,
// `counterpart_avatar_url` (the inviter for the invitee, the invitee for the
// inviter), `status`, `created_at`, `inviter_user_id`, `invitee_user_id`.
OrderedJson invitationJson(const World &world, const GroupInvitation &invitation,
                           InvitationDirection direction);

// One join application: `id`, `chat_group_id`, `user_id`, `nickname`,
// `avatar_url`, `application_message`, `status`, `request_source`,
// `created_at`.
OrderedJson joinApplicationJson(const World &world, const JoinApplication &application);

// The limits of creating a group, as the creation bootstrap carries them.
OrderedJson creationPolicyJson();

// The limits behind creationPolicyJson.
inline constexpr int kMinGroupMembers = 3;
inline constexpr int kMaxGroupMembers = 200;
inline constexpr int kMaxInviteesPerCommand = 50;
inline constexpr int kGroupMemberLimit = 200;

} // namespace orvat::standin
