/*
 * Serves a creator's content management: the communities, and the posts or comments in them, as
 * JSON pages. Each request first goes through scopeOf(), which settles whose communities it is
 * about and refuses callers without the right to them; the resulting scope then limits what the
 * store reads. The scope and the filters also go into the cursor's scope string, so a cursor
 * belongs to one particular list. Posts and comments share list() and itemJson() and differ in the
 * kind that the route passes.
 */
#include "http/endpoint_context.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "creator_content_management.h"
#include "creator_manager_delegations.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

constexpr int kItemPage = 20;
constexpr int kCommunityPage = 20;

OrderedJson optionalText(const std::optional<QString> &text)
{
    // A missing text becomes JSON null, which keeps it apart from a text that is present but
    // empty.
    return text ? OrderedJson(toStdString(*text)) : OrderedJson();
}

OrderedJson itemJson(const ManagedItemRecord &item)
{
    OrderedJson json = OrderedJson::object();
    json["target_type"] = toStdString(item.targetType);
    json["id"] = item.id;
    json["user_id"] = item.userId;
    json["post_id"] = item.postId;
    json["community_id"] = item.communityId;
    json["author_name"] = toStdString(item.authorName);
    json["content"] = toStdString(item.content);
    json["reply_content"] = optionalText(item.replyContent);
    json["community_name"] = toStdString(item.communityName);
    json["post_title"] = toStdString(item.postTitle);
    // The status comes from the item's own state, while deleted_at and the fields after it come
    // from the recorded action. deleted_at is therefore the time of that action, whatever its
    // kind, a hold included.
    json["status"] = item.live ? "published" : "deleted";
    json["created_at"] = isoUtc(item.createdAt);
    const bool processed = item.processedAt.has_value();
    json["deleted_at"] = processed ? OrderedJson(isoUtc(*item.processedAt)) : OrderedJson();
    json["actor_name"] = processed ? optionalText(item.actorName) : OrderedJson();
    json["delete_reason_code"] = processed ? optionalText(item.reasonCode) : OrderedJson();
    json["delete_reason_note"] = processed ? optionalText(item.reasonNote) : OrderedJson();
    return json;
}

class CreatorContentRoutes
{
public:
    // Constructing the store also makes its table when missing, so this happens once, when the
    // routes are added.
    explicit CreatorContentRoutes(EndpointContext &context)
        : m(context)
        , store(context.world.db())
        , delegations(context.world.db())
    {}

    Reply communities(const RouteContext &route) const
    {
        const CreatorContentManagement::Scope scope = scopeOf(route);
        // The creator's id is part of the cursor's scope, because a manager can switch between
        // creators and a position in one list means nothing in another.
        const QString cursorScope = QStringLiteral("cm-communities:%1").arg(scope.creatorId);
        const auto after = m.world.content.cursors.fromQuery(route.request, cursorScope, 1);
        const int limit = queryLimit(route.request, kCommunityPage);
        // One community more than the page is read. With a limit of 20 and 21 found, the last is
        // cut off and the cursor carries the id of the 20th, after which the next page starts.
        QList<ManagedCommunityRecord> found =
            store.communities(scope, after ? after->value(0) : 0, limit + 1);
        const bool hasMore = found.size() > limit;
        if (hasMore)
            found.resize(limit);
        OrderedJson items = OrderedJson::array();
        for (const ManagedCommunityRecord &community : found) {
            OrderedJson json = OrderedJson::object();
            json["id"] = community.id;
            json["name"] = toStdString(community.name);
            items.push_back(json);
        }
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        data["has_more"] = hasMore;
        data["next_cursor"] = hasMore ? OrderedJson(toStdString(m.world.content.cursors.encode(
                                            cursorScope, {found.last().id})))
                                      : OrderedJson();
        return Reply::data(data);
    }

    Reply list(const RouteContext &route, const QString &kind) const
    {
        const CreatorContentManagement::Scope scope = scopeOf(route);
        const qint64 communityId =
            queryId(route.request, QStringLiteral("community_id"), false).value_or(0);
        // 0 stands for all communities of the scope and needs no check. Another id must belong to
        // the scope; an unknown community and one outside it get the same answer.
        if (communityId != 0 && !store.ownsCommunity(scope, communityId))
            throw ApiError::notFound(QStringLiteral("社区不存在或不在管理范围内"));
        const QString status =
            route.request.queryValue(QStringLiteral("status")).value_or(QStringLiteral("all"));
        if (status != QLatin1String("all") && status != QLatin1String("processed"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
        const bool processedOnly = status == QLatin1String("processed");
        // For posts of creator 7 without a community or status filter this gives
        // "cm-post:7:0:all". The status is included because the "all" and "processed" lists hold
        // different items.
        const QString cursorScope = QStringLiteral("cm-%1:%2:%3:%4")
                                        .arg(kind)
                                        .arg(scope.creatorId)
                                        .arg(communityId)
                                        .arg(status);
        const auto after = m.world.content.cursors.fromQuery(route.request, cursorScope, 2);
        const int limit = queryLimit(route.request, kItemPage);
        // An empty list is what the store takes as the first page.
        const QList<qint64> from = after.value_or(QList<qint64>{});
        const CreatorContentManagement::Page page =
            kind == QLatin1String("post")
                ? store.posts(scope, communityId, processedOnly, from, limit)
                : store.comments(scope, communityId, processedOnly, from, limit);
        OrderedJson items = OrderedJson::array();
        for (const ManagedItemRecord &item : page.items)
            items.push_back(itemJson(item));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        data["has_more"] = page.hasMore;
        data["next_cursor"] =
            page.hasMore
                ? OrderedJson(toStdString(m.world.content.cursors.encode(cursorScope, page.next)))
                : OrderedJson();
        return Reply::data(data);
    }

private:
    // The creator whose communities the request is about: the caller's own
    // creator, or with `creator_id` one the caller manages.
    CreatorContentManagement::Scope scopeOf(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const auto creatorId = queryId(route.request, QStringLiteral("creator_id"), false);
        std::optional<CreatorRecord> creator;
        if (creatorId) {
            // The creator's own account passes without a delegation. An unknown creator and one
            // the caller does not manage get the same refusal, so the answer does not tell whether
            // the id exists.
            creator = m.world.content.creators.find(*creatorId);
            const bool own = creator && creator->userId == userId;
            if (!creator || (!own && !delegations.isActiveManager(creator->id, userId)))
                throw forbidden(QStringLiteral("你没有管理该创作者社区的权限"));
        } else {
            // Without `creator_id` the caller must be a creator; a manager who is not one has to
            // name the creator.
            creator = m.world.content.creators.byUserId(userId);
            if (!creator)
                throw forbidden(QStringLiteral("仅创作者可以管理社区内容"));
        }
        // The second value is the creator's account, not the caller's: a manager sees the
        // communities that the creator's account owns, not their own.
        return {creator->id, creator->userId};
    }

    EndpointContext &m;
    CreatorContentManagement store;
    CreatorManagerDelegations delegations;
};

} // namespace

void addCreatorContentManagementRoutes(Router &router, EndpointContext &context)
{
    // The handlers share one routes object, and their copies of the pointer keep it alive. It
    // holds a reference to the context, which must therefore outlive the handlers.
    auto routes = std::make_shared<CreatorContentRoutes>(context);
    router.add("GET", QStringLiteral("/api/v2/me/community-comment-management/communities"),
               Access::SignedIn,
               [routes](const RouteContext &r) { return routes->communities(r); });
    router.add(
        "GET", QStringLiteral("/api/v2/me/community-comment-management"), Access::SignedIn,
        [routes](const RouteContext &r) { return routes->list(r, QStringLiteral("comment")); });
    router.add("GET", QStringLiteral("/api/v2/me/community-post-management"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->list(r, QStringLiteral("post")); });
}

} // namespace orvat::standin
