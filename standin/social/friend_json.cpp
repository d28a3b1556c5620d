/*
 * Builds the JSON objects for a friend, a friend request and a user suggested as a friend, from
 * records the caller has already loaded. A missing optional value becomes null and its key stays,
 * so each kind of object has the same keys every time.
 */
#include "friend_json.h"

#include "account/user_json.h"

namespace orvat::standin {

namespace {
// Keeps absent and empty apart: no value gives null, an empty text gives `""`.
OrderedJson textOrNull(const std::optional<QString> &text)
{
    return text ? OrderedJson(toStdString(*text)) : OrderedJson();
}
} // namespace

OrderedJson friendJson(const UserRecord &user, const SocialProfile &profile, qint64 acceptedAt)
{
    OrderedJson item = OrderedJson::object();
    // The id is a number here, while the friend list's `next_cursor` carries it as text.
    item["friend_user_id"] = user.id;
    item["nickname"] = textOrNull(user.nickname);
    item["avatar_url"] = textOrNull(user.avatarUrl);
    item["im_user_id"] = toStdString(user.imUserId);
    item["nickname_sort_key"] = toStdString(profile.nicknameSortKey);
    item["sorv_handle"] = toStdString(user.sorvHandle);
    item["public_user_code"] = toStdString(profile.publicUserCode);
    item["creator_id"] = profile.creatorId ? OrderedJson(*profile.creatorId) : OrderedJson();
    item["bio"] = nullptr;
    item["accepted_at"] = isoUtc(acceptedAt);
    return item;
}

OrderedJson friendRequestJson(const FriendRequest &request, const UserRecord &counterpart,
                              qint64 now)
{
    OrderedJson item = OrderedJson::object();
    item["id"] = request.id;
    item["requester_user_id"] = request.requesterUserId;
    item["receiver_user_id"] = request.receiverUserId;
    // The caller picks the counterpart: the receiver when the requester is looking, the requester
    // when the receiver is. Nothing here checks that it is one of the two.
    item["counterpart_nickname"] = textOrNull(counterpart.nickname);
    item["counterpart_avatar_url"] = textOrNull(counterpart.avatarUrl);
    item["request_message"] = toStdString(request.requestMessage);
    item["status"] = toStdString(request.statusAt(now));
    item["created_at"] = isoUtc(request.createdAt);
    return item;
}

OrderedJson friendCandidateJson(const UserRecord &user, const SocialProfile &profile,
                                const CandidateRelation &relation,
                                const QString &recommendationType,
                                const QString &recommendationLabel)
{
    OrderedJson item = OrderedJson::object();
    item["id"] = user.id;
    item["nickname"] = textOrNull(user.nickname);
    item["sorv_handle"] = toStdString(user.sorvHandle);
    item["public_user_code"] = toStdString(profile.publicUserCode);
    item["avatar_url"] = textOrNull(user.avatarUrl);
    // Derived from the same state as `relationship_state`, so the two keys can't disagree.
    item["is_friend"] = relation.state == QLatin1String("friend");
    item["is_blocked"] = false;
    item["relationship_state"] = toStdString(relation.state);
    // This key and the next depend on the request being present and not on the state, so they are
    // set together or null together. The caller must keep `pendingRequest` in step with `state`.
    item["pending_request_id"] =
        relation.pendingRequest ? OrderedJson(relation.pendingRequest->id) : OrderedJson();
    item["pending_expires_at"] = relation.pendingRequest
                                     ? OrderedJson(isoUtc(relation.pendingRequest->expiresAt))
                                     : OrderedJson();
    item["recommendation_type"] = toStdString(recommendationType);
    item["recommendation_label"] = toStdString(recommendationLabel);
    return item;
}

} // namespace orvat::standin
