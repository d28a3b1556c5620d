/*
 * Pages the post lists of a signed-in account: discovery, followed, own and bookmarked posts. Each
 * handler names a scope, reads the cursor under it, asks the post store for a page and hands page
 * and scope to the common answer, which shapes the posts for the viewer. Bookmarks asked for by
 * group leave this path and are answered by bookmarksOfGroup.
 */
#include "bookmark_group/bookmark_group_lists.h"
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "http/query_values.h"

namespace orvat::standin {

namespace {
constexpr int kFeedPage = 20;
constexpr int kMaxFeedPage = 50;

// Shared by the four lists: 20 without a limit, otherwise whatever queryLimit makes of the given
// one with 50 as its bound.
int pageSize(const Request &request)
{
    return request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxFeedPage)
                                                       : kFeedPage;
}

// The discover feeds and the account's own post lists, newest first. A
// cursor is signed for its list (and account), so it pages nothing else.
class FeedRoutes
{
public:
    explicit FeedRoutes(EndpointContext &context)
        : m(context)
    {}

    // The scope names no account, because the store is asked for this feed without one. The viewer
    // matters only when the answer is shaped.
    Reply discovery(const RouteContext &route) const
    {
        const QString scope = QStringLiteral("feed:discovery");
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const auto page = m.world.content.posts.discovery(after.value_or(QList<qint64>()),
                                                          pageSize(route.request));
        return answer(route, page, scope);
    }

    Reply following(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        // Account 7 gets "feed:following:7", so its cursor does not fit another account's feed.
        const QString scope = QStringLiteral("feed:following:%1").arg(userId);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const auto page = m.world.content.posts.following(userId, after.value_or(QList<qint64>()),
                                                          pageSize(route.request));
        return answer(route, page, scope);
    }

    Reply myPosts(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        std::optional<QString> postType = route.request.queryValue(QStringLiteral("post_type"));
        // An empty post_type counts as none and lists all kinds. The reset has to come before the
        // check below, which would refuse an empty string.
        if (postType && postType->isEmpty())
            postType.reset();
        if (postType && *postType != QLatin1String("personal") &&
            *postType != QLatin1String("creator") && *postType != QLatin1String("community"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 post_type 无效"));
        // The filter is part of the scope, so changing it means starting from the first page:
        // account 7 has "me:posts:7:creator" for one kind and "me:posts:7:" for all.
        const QString scope =
            QStringLiteral("me:posts:%1:%2").arg(userId).arg(postType.value_or(QString()));
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const auto page = m.world.content.posts.authored(
            userId, postType, after.value_or(QList<qint64>()), pageSize(route.request));
        return answer(route, page, scope);
    }

    Reply myBookmarks(const RouteContext &route) const
    {
        // Presence alone decides, so even an empty group_id goes to the group list. This comes
        // first because the scope below covers the ungrouped bookmarks only.
        if (route.request.queryValue(QStringLiteral("group_id")))
            return bookmarksOfGroup(m, route);
        const qint64 userId = route.auth().userId;
        const QString scope = QStringLiteral("me:bookmarks:%1").arg(userId);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const auto page = m.world.content.posts.bookmarked(userId, after.value_or(QList<qint64>()),
                                                           pageSize(route.request));
        return answer(route, page, scope);
    }

private:
    // `scope` must be the one the request's cursor was read under, since the page's next cursor
    // has to be accepted by the same handler. The viewer comes from the sign-in, also for
    // discovery.
    Reply answer(const RouteContext &route, const ContentPosts::Page &page,
                 const QString &scope) const
    {
        OrderedJson data = postPageJson(m.world, page, scope, route.auth().userId, m.origin());
        answerCommentPresentation(route.request, data);
        return Reply::data(data);
    }

    EndpointContext &m;
};
} // namespace

// The handlers share ownership of the routes object, while the context is only referred to and
// must outlive them. All four need a signed-in account, as `answer` reads route.auth().
void addFeedRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<FeedRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/feeds/discovery"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->discovery(route); });
    router.add("GET", QStringLiteral("/api/v1/feeds/following"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->following(route); });
    router.add("GET", QStringLiteral("/api/v1/me/posts"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->myPosts(route); });
    router.add("GET", QStringLiteral("/api/v1/me/bookmarks"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->myBookmarks(route); });
}

} // namespace orvat::standin
