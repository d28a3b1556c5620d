#pragma once

#include "framework/json/json.h"
#include "friend_requests.h"
#include "social_profiles.h"
#include "account/user_store.h"

namespace orvat::standin {

// One friend of a friend list: `friend_user_id`, `nickname`, `avatar_url`,
// `im_user_id`, `nickname_sort_key`, `sorv_handle`, `public_user_code`,
// `creator_id`, `bio`, `accepted_at`.
OrderedJson friendJson(const UserRecord &user, const SocialProfile &profile, qint64 acceptedAt);

// One friend request as `viewerId` sees it: the counterpart is the other
// account. `id`, `requester_user_id`, `receiver_user_id`,
// `counterpart_nickname`, `counterpart_avatar_url`, `request_message`,
// `status` (as at `now`), `created_at`.
OrderedJson friendRequestJson(const FriendRequest &request, const UserRecord &counterpart,
                              qint64 now);

// A user found by search or recommendation, with the viewer's relation to
// them: `id`, `nickname`, `sorv_handle`, `public_user_code`, `avatar_url`,
// `is_friend`, `is_blocked`, `relationship_state` ("none", "friend",
// "outgoing_pending", "incoming_pending"), `pending_request_id`,
// `pending_expires_at`, `recommendation_type`, `recommendation_label`.
struct CandidateRelation
{
    QString state;
    std::optional<FriendRequest> pendingRequest;
};
OrderedJson friendCandidateJson(const UserRecord &user, const SocialProfile &profile,
                                const CandidateRelation &relation,
                                const QString &recommendationType,
                                const QString &recommendationLabel);

} // namespace orvat::standin
