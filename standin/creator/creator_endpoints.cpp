/*
 * Serves the creators: the filtered list, a creator's page and posts, following, and joining the
 * entry community. The list loads the creators into memory, gives each a sort key and uses the key
 * of the last one shown as the cursor, while posts and followed creators are paged by their
 * stores. Each cursor is bound to a scope string naming the list and its filters. Routes with an
 * id resolve it through existing(), and summaryJson() gives a creator the same fields in the list,
 * the followed list and the creator's page.
 */
#include "community/community_json.h"
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "media/media_urls.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace orvat::standin {

namespace {
constexpr int kCreatorPage = 20;
constexpr int kCreatorPostPage = 20;
constexpr int kMaxPinnedWorks = 3;
constexpr int kMaxChatGroups = 5;
// Counted in QString units, and used for pinned posts that have no title of their own.
constexpr int kPinnedTitleLength = 30;

// The key of the code differs by use: summaryJson() passes "id" for interests and "code" for
// categories. Without entries the answer is an empty array, not null.
OrderedJson taxonomyJson(const QList<CreatorTaxonomy> &entries, const char *codeKey)
{
    OrderedJson list = OrderedJson::array();
    for (const CreatorTaxonomy &entry : entries) {
        OrderedJson item = OrderedJson::object();
        item[codeKey] = toStdString(entry.code);
        item["name"] = toStdString(entry.name);
        list.push_back(item);
    }
    return list;
}

// How a creator list is ordered: by a key of three values, the first two
// descending and the creator id ascending, so every creator has one place and
// a cursor (the last key) says where the next page starts.
enum class CreatorSort { Comprehensive, Followers, Posts, RecentActivity, NewCreator };

// The match is exact, including case, and an unknown name gives nullopt, which list() answers as
// an invalid parameter. A new sort needs an entry here, with the array size raised, and a case in
// sortKey().
std::optional<CreatorSort> creatorSortOf(const QString &text)
{
    static const std::array<std::pair<const char *, CreatorSort>, 5> names{{
        {"comprehensive", CreatorSort::Comprehensive},
        {"followers", CreatorSort::Followers},
        {"posts", CreatorSort::Posts},
        {"recent_activity", CreatorSort::RecentActivity},
        {"new_creator", CreatorSort::NewCreator},
    }};
    for (const auto &[name, sort] : names) {
        if (text == QLatin1String(name))
            return sort;
    }
    return std::nullopt;
}

using SortKey = std::array<qint64, 3>;

// The second value decides between creators equal in the first. With Comprehensive, a featured
// creator with 500 followers gets {1, 500, id} and precedes one who is not featured and has 90000,
// at {0, 90000, id}. The two time-based sorts have no second criterion, so their 0 passes a tie
// straight on to the id.
SortKey sortKey(const CreatorRecord &creator, CreatorSort sort)
{
    switch (sort) {
    case CreatorSort::Comprehensive:
        return {creator.featured ? 1 : 0, creator.followerCount, creator.id};
    case CreatorSort::Followers:
        return {creator.followerCount, creator.postCount, creator.id};
    case CreatorSort::Posts:
        return {creator.postCount, creator.followerCount, creator.id};
    case CreatorSort::RecentActivity:
        return {creator.lastActiveAt, 0, creator.id};
    case CreatorSort::NewCreator:
        return {creator.startedAt, 0, creator.id};
    }
    return {0, 0, creator.id};
}

// Orders {1, 500, 9} before {1, 500, 12}, and both before {0, 90000, 3}. Equal keys give false in
// both directions, as std::sort requires; list() also relies on this to leave out the creator that
// the cursor names.
bool comesBefore(const SortKey &a, const SortKey &b)
{
    if (a[0] != b[0])
        return a[0] > b[0];
    if (a[1] != b[1])
        return a[1] > b[1];
    return a[2] < b[2];
}

class CreatorRoutes
{
public:
    explicit CreatorRoutes(EndpointContext &context)
        : m(context)
    {}

    // Filters: `category` (a category code of the interest catalogue;
    // "recommend" is every creator), `sort`, `featured`, `min_followers`,
    // `max_followers`. A cursor is signed for its filters, so it cannot page a
    // differently filtered list.
    Reply list(const RouteContext &route) const
    {
        static const QRegularExpression codePattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        const Request &request = route.request;
        auto category = request.queryValue(QStringLiteral("category"));
        if (category && !codePattern.match(*category).hasMatch())
            throw ApiError::invalidParameter(QStringLiteral("查询参数 category 无效"));
        // "recommend" is turned into no category before the scope string is built, so both
        // spellings of the unfiltered list accept each other's cursors.
        if (category && (*category == QLatin1String("recommend")))
            category.reset();
        const QString sortName =
            request.queryValue(QStringLiteral("sort")).value_or(QStringLiteral("comprehensive"));
        const auto sort = creatorSortOf(sortName);
        if (!sort)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 sort 无效"));
        const QString featuredText =
            request.queryValue(QStringLiteral("featured")).value_or(QStringLiteral("false"));
        if (featuredText != QLatin1String("true") && featuredText != QLatin1String("false"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 featured 无效"));
        // False means no filter: the list then holds featured and other creators alike, not just
        // those who are not featured.
        const bool featured = featuredText == QLatin1String("true");
        const auto minFollowers = queryId(request, QStringLiteral("min_followers"), true);
        const auto maxFollowers = queryId(request, QStringLiteral("max_followers"), true);
        // Both bounds are inclusive, so equal ones are allowed and select creators with exactly
        // that many followers.
        if (minFollowers && maxFollowers && *minFollowers > *maxFollowers)
            throw ApiError::invalidParameter(QStringLiteral("粉丝数范围无效"));

        // Sorting by followers from 100 upwards, with no category, gives
        // "creators::followers:0:100:". A filter that is not set leaves its place empty, which
        // keeps a missing minimum apart from a minimum of 0.
        const QString scope = QStringLiteral("creators:%1:%2:%3:%4:%5")
                                  .arg(category.value_or(QString()), sortName,
                                       featured ? QStringLiteral("1") : QStringLiteral("0"),
                                       minFollowers ? QString::number(*minFollowers) : QString(),
                                       maxFollowers ? QString::number(*maxFollowers) : QString());
        // The three values are the sort key of the last creator on the previous page.
        const auto after = m.world.content.cursors.fromQuery(request, scope, 3);
        const int limit = queryLimit(request, kCreatorPage);

        // The creator of the week is chosen from this full list, before the filters run. A
        // category or follower range can therefore exclude that creator, and the rest then follow
        // in order of followers.
        const QList<CreatorRecord> creators = m.world.content.creators.all();
        // The featured list opens with the creator of the week.
        const std::optional<qint64> star =
            featured && *sort == CreatorSort::Comprehensive ? weeklyStar(creators) : std::nullopt;
        QList<std::pair<SortKey, CreatorRecord>> chosen;
        for (const CreatorRecord &creator : creators) {
            if (category && !creator.categoryCodes.contains(*category))
                continue;
            if (featured && !creator.featured)
                continue;
            if ((minFollowers && creator.followerCount < *minFollowers) ||
                (maxFollowers && creator.followerCount > *maxFollowers))
                continue;
            SortKey key = sortKey(creator, *sort);
            // Everyone in the featured list would have 1 in first place, so that place is free to
            // lift a single creator to the top. With creator 7 chosen, {1, 50, 7} precedes {0,
            // 9000, 3}. The change is made before the cursor comparison, because the cursor
            // carries the changed key too.
            if (star)
                key[0] = creator.id == *star ? 1 : 0;
            // Keeps just the creators that come strictly after the cursor, so the last one of the
            // previous page is not repeated.
            if (after && !comesBefore({(*after)[0], (*after)[1], (*after)[2]}, key))
                continue;
            chosen.append({key, creator});
        }
        std::sort(chosen.begin(), chosen.end(),
                  [](const auto &a, const auto &b) { return comesBefore(a.first, b.first); });

        // `chosen` holds everything after the cursor, not one row beyond the page, so its size
        // alone tells whether more follows.
        const bool hasMore = chosen.size() > limit;
        OrderedJson items = OrderedJson::array();
        QList<qint64> next;
        // `next` is overwritten on each turn and ends as the key of the last creator shown. It is
        // taken from the stored key, since computing it again would lose the place given to the
        // creator of the week.
        for (qsizetype i = 0; i < std::min<qsizetype>(chosen.size(), limit); ++i) {
            items.push_back(summaryJson(chosen[i].second, route.auth().userId));
            const SortKey &key = chosen[i].first;
            next = {key[0], key[1], key[2]};
        }
        return Reply::data(cursorPageJson(m, std::move(items), hasMore, next, scope));
    }

    // The creator's page: the summary with the entry community, the creator's
    // communities, whether a direct chat can start, up to three pinned works
    // and the creator's own chat groups.
    Reply one(const RouteContext &route) const
    {
        const CreatorRecord creator = existing(route);
        const qint64 viewerId = route.auth().userId;
        const bool self = creator.userId == viewerId;
        // Starts from the same summary as the lists and adds the fields that the page alone shows.
        OrderedJson data = summaryJson(creator, viewerId);
        data["entry_community"] = entryCommunityJson(creator, viewerId);

        OrderedJson communities = OrderedJson::array();
        for (const CommunityRecord &community : m.world.content.communities.ofCreator(creator.id)) {
            OrderedJson item = OrderedJson::object();
            item["id"] = community.id;
            item["name"] = toStdString(community.name);
            item["member_count"] = community.memberCount;
            item["post_count"] = community.postCount;
            communities.push_back(item);
        }
        data["communities"] = communities;

        const auto account = m.world.users.byId(creator.userId);
        OrderedJson directChat = OrderedJson::object();
        // No chat is offered on one's own page, nor when the creator's account is missing or
        // restricted. The target then stays JSON null, and the chat id is given out only together
        // with can_start true.
        const bool canChat = !self && account && !account->isRestricted();
        directChat["can_start"] = canChat;
        OrderedJson target;
        if (canChat) {
            target = OrderedJson::object();
            target["im_user_id"] = toStdString(account->imUserId);
        }
        directChat["target"] = target;
        data["direct_chat"] = directChat;

        data["pinned_works"] = pinnedWorksJson(creator.id);
        data["user_id"] = creator.userId;
        data["is_owner"] = self;
        data["chat_groups"] = chatGroupsJson(creator.userId);
        answerCommentPresentation(route.request, data);
        return Reply::data(data);
    }

    Reply posts(const RouteContext &route) const
    {
        const CreatorRecord creator = existing(route);
        // The creator's id in the scope ties the cursor to this creator's posts. The cursor has
        // two values here, unlike the three of the creator list.
        const QString scope = QStringLiteral("creator-posts:%1").arg(creator.id);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const int limit = queryLimit(route.request, kCreatorPostPage);
        const ContentPosts::Page page =
            m.world.content.posts.ofCreator(creator.id, after.value_or(QList<qint64>{}), limit);
        OrderedJson data = postPageJson(m.world, page, scope, route.auth().userId, m.origin());
        answerCommentPresentation(route.request, data);
        return Reply::data(data);
    }

    // Most recently followed first.
    Reply followed(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        // The list depends on who asks, so the account's id is part of the scope and a cursor from
        // one account does not fit another's list.
        const QString scope = QStringLiteral("followed-creators:%1").arg(userId);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const int limit = queryLimit(route.request, kCreatorPage);
        const ContentCreators::Page page =
            m.world.content.creators.followedBy(userId, after.value_or(QList<qint64>{}), limit);
        OrderedJson items = OrderedJson::array();
        for (const CreatorRecord &creator : page.items)
            items.push_back(summaryJson(creator, userId));
        return Reply::data(cursorPageJson(m, std::move(items), page.hasMore, page.next, scope));
    }

    // PUT follows, DELETE unfollows; repeating either answers `changed` false
    // with the count as it is.
    Reply setFollowing(const RouteContext &route, bool following) const
    {
        const CreatorRecord creator = existing(route);
        const qint64 userId = route.auth().userId;
        // Only following oneself is refused. An unfollow of oneself goes through to the store like
        // any other.
        if (following && creator.userId == userId)
            throw stateConflict(QStringLiteral("不能关注自己"));
        const bool changed =
            m.world.content.creators.setFollowing(creator.id, userId, following, m.now());
        // The follower count moves with the follow, and `creator` was read before the change, so
        // the record is read again. The earlier count serves if the creator can no longer be
        // found.
        const auto after = m.world.content.creators.find(creator.id);
        OrderedJson data = OrderedJson::object();
        data["creator_id"] = creator.id;
        data["is_following"] = following;
        data["follower_count"] = after ? after->followerCount : creator.followerCount;
        data["changed"] = changed;
        data["projection_pending"] = false;
        return Reply::data(data);
    }

    // Joins the creator's entry community; a retry with the same key answers
    // the same, and joining where the account already is changes nothing.
    Reply enterEntryCommunity(const RouteContext &route) const
    {
        // The replay comes before any lookup, so a retry gets its first answer even if the
        // creator's entry community has changed since.
        IdempotentRequest write(m.world, route);
        if (auto replay = write.replay())
            return *replay;
        const CreatorRecord creator = existing(route);
        const auto community = creator.entryCommunityId
                                   ? m.world.content.communities.find(*creator.entryCommunityId)
                                   : std::nullopt;
        // Covers both a creator without an entry community and an id that no longer leads to one.
        if (!community)
            throw ApiError::notFound(QStringLiteral("该 UP 主还没有可加入的社区"));
        // The membership and the answer kept for retries are committed together. Otherwise a retry
        // could find a join without its answer, or an answer without the join.
        Database::Transaction transaction(m.world.db());
        m.world.content.communities.join(community->id, route.auth().userId, m.now());
        OrderedJson data = OrderedJson::object();
        // Built after the join, because is_joined is read from the memberships and has to show the
        // new one.
        data["community"] = entryCommunityJson(creator, route.auth().userId);
        Reply reply = write.answer(data, m.now());
        transaction.commit();
        return reply;
    }

private:
    // The featured creator who started most recently (the lower id on a tie).
    static std::optional<qint64> weeklyStar(const QList<CreatorRecord> &creators)
    {
        // The pointer refers into the caller's list, which outlives the loop, and the id alone is
        // returned. Without a featured creator the result is nullopt, and list() leaves the sort
        // keys as they are.
        const CreatorRecord *star = nullptr;
        for (const CreatorRecord &creator : creators) {
            if (creator.featured &&
                (!star || creator.startedAt > star->startedAt ||
                 (creator.startedAt == star->startedAt && creator.id < star->id)))
                star = &creator;
        }
        return star ? std::optional<qint64>(star->id) : std::nullopt;
    }

    CreatorRecord existing(const RouteContext &route) const
    {
        // The id is the first path parameter in each route that reaches this method. Callers get a
        // copy of the record, so it does not follow later changes; setFollowing() reads the
        // creator again for that reason.
        const qint64 id = pathId(route.params.value(0));
        const auto creator = m.world.content.creators.find(id);
        if (!creator)
            throw ApiError::notFound(QStringLiteral("UP 主不存在"));
        return *creator;
    }

    // is_following and is_self depend on the viewer, so the result must not be shared between
    // accounts. Each call makes several lookups, which is why list() calls it for the creators on
    // the page and not for all that passed the filters.
    OrderedJson summaryJson(const CreatorRecord &creator, qint64 viewerId) const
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
        json["started_at"] = isoUtc(creator.startedAt);
        json["featured_count"] = creator.featuredCount;
        json["contacts"] = {{"weibo", toStdString(creator.weibo)},
                            {"xiaohongshu", toStdString(creator.xiaohongshu)},
                            {"bilibili", toStdString(creator.bilibili)}};
        json["is_following"] = m.world.content.creators.isFollowing(creator.id, viewerId);
        json["is_self"] = creator.userId == viewerId;
        // Without a cover this is an empty string, not null; avatar_url behaves the same way.
        json["cover_url"] =
            creator.coverAssetId ? toStdString(mediaUrl(m.origin(), *creator.coverAssetId)) : "";
        json["main_interests"] = taxonomyJson(m.world.content.creators.interests(creator.id), "id");
        json["categories"] = taxonomyJson(m.world.content.creators.categories(creator.id), "code");
        json["is_featured"] = creator.featured;
        json["last_active_at"] = isoUtc(creator.lastActiveAt);
        return json;
    }

    // The creator's own picture, else the account's.
    QString avatarUrl(const CreatorRecord &creator) const
    {
        if (creator.avatarAssetId)
            return mediaUrl(m.origin(), *creator.avatarAssetId);
        // An account that is missing or has no picture gives an empty string.
        const auto account = m.world.users.byId(creator.userId);
        return account && account->avatarUrl ? *account->avatarUrl : QString();
    }

    OrderedJson entryCommunityJson(const CreatorRecord &creator, qint64 viewerId) const
    {
        const auto community = creator.entryCommunityId
                                   ? m.world.content.communities.find(*creator.entryCommunityId)
                                   : std::nullopt;
        // Null stands both for a creator without an entry community and for an id that leads to
        // none; enterEntryCommunity() answers not found in the same two cases.
        if (!community)
            return OrderedJson();
        OrderedJson json = OrderedJson::object();
        json["id"] = community->id;
        json["name"] = toStdString(community->name);
        json["is_joined"] = m.world.content.communities.member(community->id, viewerId).has_value();
        // Constant, since enterEntryCommunity() sets no condition beyond the community being
        // there; it stays true for members, whose repeated join changes nothing.
        json["can_enter"] = true;
        return json;
    }

    // Published posts only: a pinned post since hidden or deleted is left out.
    OrderedJson pinnedWorksJson(qint64 creatorId) const
    {
        OrderedJson works = OrderedJson::array();
        for (const qint64 postId : m.world.content.creators.pinnedWorks(creatorId)) {
            const auto post = m.world.content.posts.find(postId);
            if (!post || !post->isPublished())
                continue;
            OrderedJson work = OrderedJson::object();
            work["post_id"] = post->id;
            // An untitled post shows the first 30 units of its content instead, or the whole
            // content when that is shorter.
            const QString title =
                post->title.isEmpty() ? post->content.left(kPinnedTitleLength) : post->title;
            work["title"] = toStdString(title);
            work["cover_url"] =
                post->assets.isEmpty()
                    ? std::string()
                    : toStdString(mediaUrl(m.origin(), post->assets.first().assetId));
            work["view_count"] = post->viewCount;
            work["like_count"] = post->likeCount;
            works.push_back(work);
            // Counts the works added, not the pins read, so a skipped post does not use up a
            // place: with pins A, B, C and D and A hidden, the page shows B, C and D.
            if (static_cast<int>(works.size()) == kMaxPinnedWorks)
                break;
        }
        return works;
    }

    OrderedJson chatGroupsJson(qint64 userId) const
    {
        OrderedJson groups = OrderedJson::array();
        const ChatGroups::GroupPage page =
            m.world.social.groups.groupsOf(userId, true, std::nullopt, 0, kMaxChatGroups);
        for (const ChatGroupRecord &group : page.items) {
            // Groups that belong to someone else or are no longer active are left out, so fewer
            // than five may remain, and possibly an empty array.
            if (group.ownerUserId != userId || !group.isActive())
                continue;
            OrderedJson item = OrderedJson::object();
            item["id"] = group.id;
            item["name"] = toStdString(group.name);
            item["avatar_url"] =
                group.avatarUrl ? OrderedJson(toStdString(*group.avatarUrl)) : OrderedJson();
            item["member_count"] = m.world.social.groups.activeMemberCount(group.id);
            item["join_policy"] = toStdString(group.joinPolicy);
            groups.push_back(item);
        }
        return groups;
    }

    EndpointContext &m;
};
} // namespace

void addCreatorRoutes(Router &router, EndpointContext &context)
{
    // The handlers hold copies of this pointer, which keep the routes object alive after this
    // function returns. The object refers to the context, so the context has to outlive the
    // handlers.
    auto routes = std::make_shared<CreatorRoutes>(context);
    const auto creators = QStringLiteral("/api/v1/creators");
    const auto followed = QStringLiteral("/api/v1/me/followed-creators");
    router.add("GET", creators, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->list(r); });
    router.add("GET", creators + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->one(r); });
    router.add("GET", creators + QStringLiteral("/{id}/posts"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->posts(r); });
    router.add("POST", creators + QStringLiteral("/{id}/entry-community-memberships"),
               Access::SignedIn,
               [routes](const RouteContext &r) { return routes->enterEntryCommunity(r); });
    router.add("GET", followed, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->followed(r); });
    // PUT and DELETE share one method; the flag alone decides the direction, which makes the
    // answers of both alike.
    router.add("PUT", followed + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->setFollowing(r, true); });
    router.add("DELETE", followed + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->setFollowing(r, false); });
}

} // namespace orvat::standin
