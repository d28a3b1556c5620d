/*
 * Builds a candidate from one user record through the friendjson readers, which replace missing or
 * null values with defaults. It also derives the shown platform id and writes the address-book
 * entries sent for matching. The client_ref written by toJson has the same key that fromJson reads
 * back into clientRef.
 */
#include "friend_candidate.h"

#include "friend_json_readers.h"

namespace orvat {

FriendCandidate FriendCandidate::fromJson(const Json &object)
{
    using namespace friendjson;
    FriendCandidate candidate;
    candidate.id = lenientNumber(object, "id").value_or(0);
    candidate.nickname = text(object, "nickname", candidate.nickname);
    if (const Json *handle = either(object, "sorv_handle", "sorv_id"))
        candidate.handle = jsonValueText(*handle);
    candidate.publicUserCode = text(object, "public_user_code");
    candidate.avatarUrl = text(object, "avatar_url");
    candidate.isFriend = flag(object, "is_friend");
    candidate.isBlocked = flag(object, "is_blocked");
    // Needs isFriend to be read already, because it picks the fallback. A state that was sent is
    // kept even when it disagrees with the flag.
    candidate.relationshipState =
        text(object, "relationship_state",
             candidate.isFriend ? QStringLiteral("friend") : QStringLiteral("none"));
    candidate.pendingRequestId = lenientNumber(object, "pending_request_id");
    candidate.pendingExpiresAt = time(object, "pending_expires_at");
    candidate.recommendationType = text(object, "recommendation_type");
    candidate.recommendationLabel = text(object, "recommendation_label");
    // Stays unset when missing or null, but an empty text is kept as a set value.
    if (const auto ref = object.find("client_ref"); ref != object.end() && !ref->is_null())
        candidate.clientRef = jsonValueText(*ref);
    return candidate;
}

QString FriendCandidate::platformId() const
{
    // Trimmed only for the result; the stored handle keeps its blanks. A handle of blanks alone
    // gives way to the code.
    const QString trimmed = handle.trimmed();
    return trimmed.isEmpty() ? publicUserCode.trimmed() : trimmed;
}

FriendCandidate FriendCandidate::copyWith(const QString &nextRelationshipState) const
{
    FriendCandidate copy = *this;
    copy.relationshipState = nextRelationshipState;
    if (nextRelationshipState == QStringLiteral("friend"))
        copy.isFriend = true;
    return copy;
}

Json FriendContactPhone::toJson() const
{
    return Json{{"client_ref", clientRef.toStdString()}, {"phone", phone.toStdString()}};
}

} // namespace orvat
