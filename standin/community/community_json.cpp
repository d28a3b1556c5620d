/*
 * Builds the JSON that the community endpoints answer with. communityJson puts one record
 * together, looking up the creator or owner for the name and the viewer's membership for the
 * rights, so the same community can read differently for two accounts. cursorPageJson then wraps a
 * list of such items with the cursor for the next request.
 */
#include "community_json.h"

#include "http/endpoint_context.h"
#include "media/media_urls.h"
#include "account/user_json.h"

namespace orvat::standin {

namespace {
OrderedJson textOrNull(const std::optional<QString> &text)
{
    // A default-made OrderedJson is null, so a missing text stays apart from an empty one, which
    // is sent as "".
    return text ? OrderedJson(toStdString(*text)) : OrderedJson();
}

// A community made by an account that is no creator names that account.
OrderedJson creatorJson(const EndpointContext &m, const CommunityRecord &community)
{
    OrderedJson creator = OrderedJson::object();
    if (community.creatorId) {
        const auto found = m.world.content.creators.find(*community.creatorId);
        creator["id"] = *community.creatorId;
        // The id is kept even when the creator is not found; only the name turns null.
        creator["display_name"] =
            found ? OrderedJson(toStdString(found->displayName)) : OrderedJson();
        return creator;
    }
    const auto owner = m.world.users.byId(community.ownerUserId);
    creator["id"] = nullptr;
    creator["display_name"] = owner ? textOrNull(owner->nickname) : OrderedJson();
    return creator;
}

OrderedJson viewerJson(const std::optional<CommunityMember> &member)
{
    // Each use of member below stands behind joined, since reading an empty optional is undefined.
    // A viewer without a membership gets the role visitor.
    const bool joined = member.has_value();
    const bool owner = joined && member->role == QLatin1String("owner");
    OrderedJson viewer = OrderedJson::object();
    viewer["is_joined"] = joined;
    viewer["role"] = joined ? toStdString(member->role) : std::string("visitor");
    viewer["can_post"] = joined && member->canPost;
    viewer["can_manage_content"] = joined && member->canManageContent;
    viewer["can_comment"] = true;
    viewer["can_leave"] = joined && !owner;
    return viewer;
}
} // namespace

OrderedJson communityJson(const EndpointContext &m, const CommunityRecord &community,
                          qint64 viewerId)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = community.id;
    json["name"] = toStdString(community.name);
    json["description"] = toStdString(community.description);
    json["cover_url"] =
        community.coverAssetId ? toStdString(mediaUrl(m.origin(), *community.coverAssetId)) : "";
    json["cover_asset_id"] = textOrNull(community.coverAssetId);
    json["member_count"] = community.memberCount;
    json["post_count"] = community.postCount;
    json["version"] = community.version;
    json["creator"] = creatorJson(m, community);
    json["viewer"] = viewerJson(m.world.content.communities.member(community.id, viewerId));
    json["created_at"] = isoUtc(community.createdAt);
    return json;
}

OrderedJson cursorPageJson(const EndpointContext &m, OrderedJson items, bool hasMore,
                           const QList<qint64> &next, const QString &scope)
{
    OrderedJson data = OrderedJson::object();
    data["items"] = std::move(items);
    // Both fields follow the same test: hasMore with an empty next gives null and false, so a
    // client is not told of a page it has no cursor for.
    data["next_cursor"] =
        hasMore && !next.isEmpty()
            ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, next)))
            : OrderedJson();
    data["has_more"] = hasMore && !next.isEmpty();
    return data;
}

} // namespace orvat::standin
