/*
 * Answers keyword searches over creators, published posts and communities, and lists the hot
 * keywords. A results request is checked first; then each kind it covers reads its rows, filters
 * them in memory with matches() and hands pairs of a number and an id to sliceOf(), which sorts
 * them and cuts one page. The cursor carries the last pair of that page and is tied to the kind,
 * scope and keyword, so sorting and skipping must use the same comparison. The handlers share only
 * a reference to the endpoint context, which must outlive them.
 */
#include "community/community_json.h"
#include "content/content_requests.h"
#include "content/post_json.h"
#include "content/search_seed.h"
#include "http/endpoint_context.h"
#include "http/api_error.h"
#include "media/media_urls.h"
#include "world/database.h"

#include <algorithm>
#include <array>

namespace orvat::standin {

namespace {

constexpr int kSearchPage = 20;
constexpr int kMaxKeywordLength = 64;

// results() has a branch for the first three names and treats what remains as communities, so a
// scope added here also needs its own branch there.
const std::array<const char *, 4> kScopes{"all", "content", "creators", "communities"};

bool matches(const QString &text, const QString &keyword)
{
    return text.contains(keyword, Qt::CaseInsensitive);
}

// A position in a list ordered by a count (descending) and then an id: the
// same order the list is sorted in, so a cursor names where the next page starts.
struct Ranked
{
    // The follower count, the publish time or the member count, depending on the list; larger
    // comes first.
    qint64 first = 0;
    // Breaks ties, so rows with different ids never compare equal and a cursor marks an exact
    // place between two of them.
    qint64 id = 0;
};

// A strict order: a pair is not before itself, which std::sort requires and sliceOf() uses to skip
// the cursor's own row. With ids ascending, (80, 9) comes first, then (50, 3), then (50, 7).
bool rankedBefore(const Ranked &a, const Ranked &b, bool idDescending)
{
    if (a.first != b.first)
        return a.first > b.first;
    return idDescending ? a.id > b.id : a.id < b.id;
}

// The page of `ranked` after `after` (when given): the items and the next
// position, none without a further page.
struct Slice
{
    QList<qint64> ids;
    bool hasMore = false;
    // The number and id of the last item on the page, in the order the next request reads them
    // back.
    QList<qint64> next;
};

// Takes the list by value because it sorts it in place.
Slice sliceOf(QList<Ranked> ranked, const std::optional<QList<qint64>> &after, bool idDescending)
{
    std::sort(ranked.begin(), ranked.end(), [idDescending](const Ranked &a, const Ranked &b) {
        return rankedBefore(a, b, idDescending);
    });
    Slice slice;
    for (const Ranked &item : ranked) {
        // Drops every row up to and including the cursor's. After the cursor (50, 3), the row (50,
        // 3) is skipped and (50, 7) kept. The comparison needs only the two numbers, so paging
        // goes on even if that row no longer matches. The callers ask fromQuery() for 2 values,
        // which the indexes 0 and 1 rely on.
        if (after && !rankedBefore({(*after)[0], (*after)[1]}, item, idDescending))
            continue;
        // A 21st row only proves that another page exists and is not returned. With exactly 20
        // rows left, hasMore stays false.
        if (slice.ids.size() == kSearchPage) {
            slice.hasMore = true;
            break;
        }
        slice.ids.append(item.id);
        // Overwritten for each item, so it ends on the last one the page holds.
        slice.next = {item.first, item.id};
    }
    if (!slice.hasMore)
        slice.next.clear();
    return slice;
}

class SearchRoutes
{
public:
    explicit SearchRoutes(EndpointContext &context)
        : m(context)
    {}

    Reply hotKeywords(const RouteContext &) const
    {
        OrderedJson keywords = OrderedJson::array();
        for (const QString &keyword : searchHotKeywords())
            keywords.push_back(toStdString(keyword));
        OrderedJson data = OrderedJson::object();
        data["keywords"] = keywords;
        return Reply::data(data);
    }

    // Case ignored, over creator names and intros, post titles and texts,
    // and community names and descriptions; pages of 20. `all` answers the
    // creators' first page and pages the contents.
    Reply results(const RouteContext &route) const
    {
        const Request &request = route.request;
        // A missing keyword becomes an empty one and fails the same check below.
        const QString keyword = request.queryValue(QStringLiteral("keyword")).value_or(QString());
        const QString trimmed = keyword.trimmed();
        // The length is taken after trimming, so outer spaces do not count. It is in UTF-16 units:
        // a character outside the basic plane, such as many emoji, counts as two of the 64.
        if (trimmed.isEmpty() || trimmed.size() > kMaxKeywordLength)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 keyword 无效"));
        const QString scope =
            request.queryValue(QStringLiteral("scope")).value_or(QStringLiteral("all"));
        // The comparison is exact, so "All" is refused.
        if (std::none_of(kScopes.begin(), kScopes.end(),
                         [&](const char *name) { return scope == QLatin1String(name); }))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 scope 无效"));
        const qint64 viewerId = route.auth().userId;

        OrderedJson data = OrderedJson::object();
        answerCommentPresentation(request, data);
        data["keyword"] = toStdString(trimmed);
        data["scope"] = toStdString(scope);
        if (scope == QLatin1String("all")) {
            // The request has a single cursor, which belongs to the contents in this scope, so the
            // creators are told not to read it.
            data["creators"] = creators(request, trimmed, scope, viewerId, false);
            data["contents"] = contents(request, trimmed, scope, viewerId);
        } else if (scope == QLatin1String("content")) {
            data["contents"] = contents(request, trimmed, scope, viewerId);
        } else if (scope == QLatin1String("creators")) {
            data["creators"] = creators(request, trimmed, scope, viewerId, true);
        } else {
            data["communities"] = communities(request, trimmed, scope, viewerId);
        }
        return Reply::data(data);
    }

private:
    // Gives strings such as "search:contents:all:tea". The kind and scope keep a cursor from one
    // list from being read as a position in another, where its numbers mean something else. All
    // three values go into one arg() call, which fills the places in a single pass, so a "%1"
    // typed in the keyword stays as it is.
    QString cursorScope(const char *kind, const QString &scope, const QString &keyword) const
    {
        return QStringLiteral("search:%1:%2:%3").arg(QLatin1String(kind), scope, keyword);
    }

    // Ranks by followers, the lower id first on a tie. The matching records are kept by id, so the
    // page is built without a second lookup.
    OrderedJson creators(const Request &request, const QString &keyword, const QString &scope,
                         qint64 viewerId, bool paged) const
    {
        const QString cursorScope = this->cursorScope("creators", scope, keyword);
        const auto after =
            paged ? m.world.content.cursors.fromQuery(request, cursorScope, 2) : std::nullopt;
        QList<Ranked> ranked;
        QHash<qint64, CreatorRecord> byId;
        for (const CreatorRecord &creator : m.world.content.creators.all()) {
            if (!matches(creator.displayName, keyword) && !matches(creator.intro, keyword))
                continue;
            ranked.append({creator.followerCount, creator.id});
            byId.insert(creator.id, creator);
        }
        const Slice slice = sliceOf(ranked, after, false);
        OrderedJson items = OrderedJson::array();
        for (qint64 id : slice.ids)
            items.push_back(creatorJson(byId.value(id), viewerId));
        return cursorPageJson(m, std::move(items), slice.hasMore, slice.next, cursorScope);
    }

    // Ranks by publish time, newest first, the higher id first on a tie. The scan keeps only ids
    // and times; full records are loaded just for the posts on the page.
    OrderedJson contents(const Request &request, const QString &keyword, const QString &scope,
                         qint64 viewerId) const
    {
        const QString cursorScope = this->cursorScope("contents", scope, keyword);
        const auto after = m.world.content.cursors.fromQuery(request, cursorScope, 2);
        QList<Ranked> ranked;
        auto rows = m.world.db().prepare("SELECT id, title, content, published_at FROM "
                                         "content_posts WHERE status = 'published'");
        while (rows.next()) {
            if (matches(rows.text(1), keyword) || matches(rows.text(2), keyword))
                ranked.append({rows.integer(3), rows.integer(0)});
        }
        const Slice slice = sliceOf(ranked, after, true);
        OrderedJson items = OrderedJson::array();
        for (qint64 id : slice.ids) {
            // A post that find() does not return is left out. The page is then shorter than 20,
            // but the cursor still moves past it because it comes from the ranked rows.
            if (const auto post = m.world.content.posts.find(id))
                items.push_back(postJson(m.world, *post, viewerId, m.origin()));
        }
        return cursorPageJson(m, std::move(items), slice.hasMore, slice.next, cursorScope);
    }

    OrderedJson communities(const Request &request, const QString &keyword, const QString &scope,
                            qint64 viewerId) const
    {
        const QString cursorScope = this->cursorScope("communities", scope, keyword);
        const auto after = m.world.content.cursors.fromQuery(request, cursorScope, 2);
        QList<Ranked> ranked;
        QHash<qint64, CommunityRecord> byId;
        // Ranking needs the rows together, so they are asked for as one page of up to 100000, and
        // no further page is read.
        const auto all = m.world.content.communities.list(std::nullopt, {}, 100000);
        for (const CommunityRecord &community : all.items) {
            if (!matches(community.name, keyword) && !matches(community.description, keyword))
                continue;
            ranked.append({community.memberCount, community.id});
            byId.insert(community.id, community);
        }
        // Larger communities come first, the lower id first on a tie.
        const Slice slice = sliceOf(ranked, after, false);
        OrderedJson items = OrderedJson::array();
        for (qint64 id : slice.ids)
            items.push_back(communityJson(m, byId.value(id), viewerId));
        return cursorPageJson(m, std::move(items), slice.hasMore, slice.next, cursorScope);
    }

    OrderedJson creatorJson(const CreatorRecord &creator, qint64 viewerId) const
    {
        OrderedJson json = OrderedJson::object();
        json["id"] = creator.id;
        json["display_name"] = toStdString(creator.displayName);
        json["avatar_url"] = toStdString(avatarUrl(creator));
        json["intro"] = toStdString(creator.intro);
        json["follower_count"] = creator.followerCount;
        json["like_count"] = creator.likeCount;
        json["post_count"] = creator.postCount;
        json["community_count"] = creator.communityCount;
        json["is_following"] = m.world.content.creators.isFollowing(creator.id, viewerId);
        // Compares account ids; the creator's own id is a different number.
        json["is_self"] = creator.userId == viewerId;
        return json;
    }

    // The creator's own picture wins, then the avatar of the account behind it, then an empty
    // string.
    QString avatarUrl(const CreatorRecord &creator) const
    {
        if (creator.avatarAssetId)
            return mediaUrl(m.origin(), *creator.avatarAssetId);
        const auto account = m.world.users.byId(creator.userId);
        return account && account->avatarUrl ? *account->avatarUrl : QString();
    }

    EndpointContext &m;
};

} // namespace

void addSearchRoutes(Router &router, EndpointContext &context)
{
    // Both handlers hold a share of this object, which keeps it alive after the function returns.
    auto routes = std::make_shared<SearchRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/search/hot_keywords"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->hotKeywords(route); });
    router.add("GET", QStringLiteral("/api/v1/search/results"), Access::SignedIn,
               [routes](const RouteContext &route) { return routes->results(route); });
}

} // namespace orvat::standin
