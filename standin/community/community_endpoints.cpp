#include "community_json.h"
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "http/if_match.h"
#include "social/social_errors.h"

#include <QRegularExpression>

namespace orvat::standin {

namespace {
constexpr int kCommunityPage = 20;
constexpr int kCommunityPostPage = 20;

// 412 40904: the cover was changed since the version the client saw. The
// status and the code both say it, so either reading of a conflict works.
ApiError staleCommunity()
{
    return {412, 40904, QStringLiteral("社区信息已更新，请刷新后重试")};
}

std::optional<ContentPosts::CommunitySort> sortOf(const QString &text)
{
    if (text == QLatin1String("latest"))
        return ContentPosts::CommunitySort::Latest;
    if (text == QLatin1String("hot"))
        return ContentPosts::CommunitySort::Hot;
    if (text == QLatin1String("featured"))
        return ContentPosts::CommunitySort::Featured;
    return std::nullopt;
}

class CommunityRoutes
{
public:
    explicit CommunityRoutes(EndpointContext &context)
        : m(context)
    {}

    // Every community, or a creator's ("creatorId", camel-case as the client
    // sends it), by id. A creator the world does not know has none.
    Reply list(const RouteContext &route) const
    {
        const auto creatorId = queryId(route.request, QStringLiteral("creatorId"), false);
        const QString scope = creatorId ? QStringLiteral("communities:creator:%1").arg(*creatorId)
                                        : QStringLiteral("communities");
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 1);
        const int limit = queryLimit(route.request, kCommunityPage);
        const ContentCommunities::Page page =
            m.world.content.communities.list(creatorId, after.value_or(QList<qint64>{}), limit);
        return Reply::data(communityPage(route, page, scope));
    }

    // The account's communities: "joined" (any role, its own included) or
    // "created" (those it owns).
    Reply mine(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const QString scopeName =
            route.request.queryValue(QStringLiteral("scope")).value_or(QString());
        if (scopeName != QLatin1String("joined") && scopeName != QLatin1String("created"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 scope 无效"));
        // The account is part of the scope: another account's cursor is refused.
        const QString scope = QStringLiteral("me-communities:%1:%2").arg(scopeName).arg(userId);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 1);
        const int limit = queryLimit(route.request, kCommunityPage);
        const ContentCommunities &communities = m.world.content.communities;
        const ContentCommunities::Page page =
            scopeName == QLatin1String("joined")
                ? communities.joinedBy(userId, after.value_or(QList<qint64>{}), limit)
                : communities.ownedBy(userId, after.value_or(QList<qint64>{}), limit);
        return Reply::data(communityPage(route, page, scope));
    }

    Reply one(const RouteContext &route) const
    {
        const CommunityRecord community = existing(route);
        return Reply::data(communityJson(m, community, route.auth().userId));
    }

    Reply posts(const RouteContext &route) const
    {
        const CommunityRecord community = existing(route);
        const QString sortName =
            route.request.queryValue(QStringLiteral("sort")).value_or(QStringLiteral("latest"));
        const auto sort = sortOf(sortName);
        if (!sort)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 sort 无效"));
        const QString scope =
            QStringLiteral("community-posts:%1:%2").arg(community.id).arg(sortName);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const int limit = queryLimit(route.request, kCommunityPostPage);
        const ContentPosts::Page page = m.world.content.posts.ofCommunity(
            community.id, *sort, after.value_or(QList<qint64>{}), limit);
        OrderedJson data = postPageJson(m.world, page, scope, route.auth().userId, m.origin());
        answerCommentPresentation(route.request, data);
        return Reply::data(data);
    }

    // Joining twice is harmless: the second answer is the same and the count
    // stays. The key makes a retried join answer what the first one did.
    Reply join(const RouteContext &route) const
    {
        IdempotentRequest write(m.world, route);
        if (auto replay = write.replay())
            return *replay;
        const CommunityRecord community = existing(route);
        Database::Transaction transaction(m.world.db());
        m.world.content.communities.join(community.id, route.auth().userId, m.now());
        Reply reply = write.answer(membershipJson(community.id, true), m.now());
        transaction.commit();
        return reply;
    }

    // Leaving a community one is not in answers the same as leaving it. Its
    // owner cannot leave: the community would have nobody to run it.
    Reply leave(const RouteContext &route) const
    {
        const CommunityRecord community = existing(route);
        const qint64 userId = route.auth().userId;
        const auto member = m.world.content.communities.member(community.id, userId);
        if (member && member->role == QLatin1String("owner"))
            throw forbidden(QStringLiteral("社区创建者不能退出自己的社区"));
        m.world.content.communities.leave(community.id, userId);
        return Reply::data(membershipJson(community.id, false));
    }

    // {cover_asset_id}, under "If-Match" of the community's version; only its
    // owner or an admin, and only with a picture the caller uploaded.
    Reply update(const RouteContext &route) const
    {
        static const QRegularExpression assetPattern(QStringLiteral("^[0-9a-f]{32}$"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        for (const auto &[key, value] : body.items()) {
            if (key != "cover_asset_id")
                throw fields.invalid(key.c_str());
        }
        const QString assetId = fields.text("cover_asset_id", 64).trimmed();
        if (!assetPattern.match(assetId).hasMatch())
            throw fields.invalid("cover_asset_id");
        const std::optional<qint64> expected = ifMatchVersion(route.request);

        const CommunityRecord community = existing(route);
        const qint64 userId = route.auth().userId;
        const auto member = m.world.content.communities.member(community.id, userId);
        if (!member ||
            (member->role != QLatin1String("owner") && member->role != QLatin1String("admin")))
            throw forbidden(QStringLiteral("只有社区创建者或管理员可以修改社区封面"));
        if (expected != community.version)
            throw staleCommunity();
        // An asset id is hard to guess but not a secret (it is in every image
        // URL): a cover must be one of the caller's own uploads.
        const auto asset = m.world.media.find(assetId);
        if (!asset || asset->ownerId != userId)
            throw ApiError::invalidParameter(QStringLiteral("封面图片不存在"));
        if (!m.world.content.communities.setCover(community.id, assetId, *expected))
            throw staleCommunity();
        return Reply::data(
            communityJson(m, *m.world.content.communities.find(community.id), userId));
    }

private:
    CommunityRecord existing(const RouteContext &route) const
    {
        const qint64 id = pathId(route.params.value(0));
        const auto community = m.world.content.communities.find(id);
        if (!community)
            throw ApiError::notFound(QStringLiteral("社区不存在或已解散"));
        return *community;
    }

    OrderedJson communityPage(const RouteContext &route, const ContentCommunities::Page &page,
                              const QString &scope) const
    {
        OrderedJson items = OrderedJson::array();
        for (const CommunityRecord &community : page.items)
            items.push_back(communityJson(m, community, route.auth().userId));
        return cursorPageJson(m, std::move(items), page.hasMore, page.next, scope);
    }

    static OrderedJson membershipJson(qint64 communityId, bool joined)
    {
        OrderedJson data = OrderedJson::object();
        data["community_id"] = communityId;
        data["joined"] = joined;
        return data;
    }

    EndpointContext &m;
};
} // namespace

void addCommunityRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<CommunityRoutes>(context);
    const auto communities = QStringLiteral("/api/v1/communities");
    router.add("GET", communities, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->list(r); });
    router.add("GET", QStringLiteral("/api/v1/me/communities"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->mine(r); });
    router.add("GET", communities + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->one(r); });
    router.add("PATCH", communities + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->update(r); });
    router.add("GET", communities + QStringLiteral("/{id}/posts"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->posts(r); });
    router.add("PUT", communities + QStringLiteral("/{id}/membership"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->join(r); });
    router.add("DELETE", communities + QStringLiteral("/{id}/membership"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->leave(r); });
}

} // namespace orvat::standin
