/*
 * Decodes a community with its creator and viewer from service JSON, and makes changed copies
 * after joining or leaving. The nested objects are decoded by their own types, and the copy
 * methods leave the source untouched, so a caller has to store the result.
 */
#include "community_summary.h"

#include "app/models/feed/feed_json_readers.h"

namespace orvat {

using namespace feedjson;

CommunityCreator CommunityCreator::fromJson(const Json &object)
{
    CommunityCreator creator;
    creator.id = readInt(member(object, "id"));
    // The member's own default is passed as the fallback, so the default text is kept in one
    // place, the header.
    creator.displayName = readText(member(object, "display_name"), creator.displayName);
    return creator;
}

CommunityViewer CommunityViewer::fromJson(const Json &object)
{
    CommunityViewer viewer;
    viewer.isJoined = readBool(member(object, "is_joined"));
    viewer.role = readText(member(object, "role"), viewer.role);
    viewer.canPost = readBool(member(object, "can_post"));
    viewer.canManageContent = readBool(member(object, "can_manage_content"));
    return viewer;
}

CommunityViewer CommunityViewer::copyWith(bool joined) const
{
    CommunityViewer next = *this;
    next.isJoined = joined;
    // Role and canManageContent carry over unchanged, so leaving does not clear them here.
    next.canPost = joined;
    return next;
}

CommunitySummary CommunitySummary::fromJson(const Json &object)
{
    CommunitySummary community;
    community.id = readInt(member(object, "id"));
    community.name = readText(member(object, "name"), community.name);
    community.description = readText(member(object, "description"));
    community.coverUrl = readText(member(object, "cover_url"));
    community.memberCount = readInt(member(object, "member_count"));
    community.postCount = readInt(member(object, "post_count"));
    community.version = readInt(member(object, "version"));
    community.creator = CommunityCreator::fromJson(readObject(member(object, "creator")));
    community.viewer = CommunityViewer::fromJson(readObject(member(object, "viewer")));
    return community;
}

CommunitySummary CommunitySummary::copyWith(const Changes &changes) const
{
    CommunitySummary next = *this;
    // Tests presence, not value: a memberCount of 0 is applied, while an unset one leaves the old
    // count.
    if (changes.memberCount)
        next.memberCount = *changes.memberCount;
    if (changes.viewer)
        next.viewer = *changes.viewer;
    return next;
}

} // namespace orvat
