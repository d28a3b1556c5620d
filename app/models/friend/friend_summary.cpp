/*
 * Decodes one entry of the friend list and picks the platform id to show. The friend's own id is
 * read strictly and the creator's leniently, so 5.0 gives 0 for the first and 5 for the second.
 */
#include "friend_summary.h"

#include "friend_json_readers.h"

namespace orvat {

FriendSummary FriendSummary::fromJson(const Json &object)
{
    using namespace friendjson;
    FriendSummary summary;
    summary.friendUserId = strictNumber(object, "friend_user_id");
    summary.nickname = text(object, "nickname", summary.nickname);
    summary.avatarUrl = text(object, "avatar_url");
    summary.imUserId = text(object, "im_user_id");
    summary.nicknameSortKey = text(object, "nickname_sort_key");
    // An empty sorv_handle still wins over sorv_id; platformId then shows the public code.
    if (const Json *handle = either(object, "sorv_handle", "sorv_id"))
        summary.handle = jsonValueText(*handle);
    summary.publicUserCode = text(object, "public_user_code");
    summary.creatorId = lenientNumber(object, "creator_id");
    return summary;
}

QString FriendSummary::platformId() const
{
    const QString trimmed = handle.trimmed();
    return trimmed.isEmpty() ? publicUserCode.trimmed() : trimmed;
}

} // namespace orvat
