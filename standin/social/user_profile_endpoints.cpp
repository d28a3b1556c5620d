#include "account/account_settings_endpoints.h"
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "media/media_urls.h"
#include "http/query_values.h"
#include "social/social_errors.h"
#include "account/account_settings.h"

namespace orvat::standin {

namespace {

constexpr int kPostsPage = 20;
constexpr int kMaxPostsPage = 50;
// Enough for any account of the demo world; the stand-in counts by listing.
constexpr int kCountLimit = 1000;

struct Relationship
{
    const char *state;
    QString sourceLabel;
};

// "self", "friend", "shared_group" (in one active group together) or "none".
Relationship relationshipOf(World &world, qint64 viewerId, qint64 userId)
{
    if (viewerId == userId)
        return {"self", QString()};
    if (world.friendships.areFriends(viewerId, userId))
        return {"friend", QStringLiteral("好友")};
    const ChatGroups::GroupPage groups =
        world.social.groups.groupsOf(viewerId, false, std::nullopt, 0, kCountLimit);
    for (const ChatGroupRecord &group : groups.items) {
        if (!group.isActive())
            continue;
        const auto member = world.social.groups.member(group.id, userId);
        if (member && member->isActive())
            return {"shared_group", QStringLiteral("共同群聊「%1」").arg(group.name)};
    }
    return {"none", QString()};
}

int activeGroupCount(World &world, qint64 userId)
{
    int count = 0;
    const ChatGroups::GroupPage groups =
        world.social.groups.groupsOf(userId, false, std::nullopt, 0, kCountLimit);
    for (const ChatGroupRecord &group : groups.items)
        count += group.isActive() ? 1 : 0;
    return count;
}

// An account whose profile may be read; others read as no such resource,
// and a block either way hides it as one.
UserRecord profileUser(World &world, qint64 viewerId, qint64 userId)
{
    const auto user = world.users.byId(userId);
    if (!user || user->isRestricted())
        throw ApiError::notFound(QStringLiteral("资源不存在"));
    const AccountSettings settings = accountSettingsOf(world);
    if (viewerId != userId
        && (settings.isBlocked(viewerId, userId) || settings.isBlocked(userId, viewerId)))
        throw ApiError::notFound(QStringLiteral("当前为黑名单用户"));
    return *user;
}

QString postsScope(qint64 userId)
{
    return QStringLiteral("user-posts:%1").arg(userId);
}

// The author's published posts, newest first, as far as the author's post
// visibility lets this viewer see them.
ContentPosts::Page publicPosts(World &world, qint64 viewerId, qint64 userId,
                               const QList<qint64> &after, int limit)
{
    if (!mayViewPostsOf(world, userId, viewerId))
        return {};
    return world.content.posts.authored(userId, std::nullopt, after, limit);
}

// Another account as its public profile shows it: no phone, no handle.
Reply userProfile(EndpointContext &m, const RouteContext &route)
{
    World &world = m.world;
    const qint64 viewerId = route.auth().userId;
    const qint64 userId = pathId(route.params.value(0));
    const UserRecord user = profileUser(world, viewerId, userId);
    const SocialProfile social = world.social.profiles.profileOf(user);
    const auto creator = world.content.creators.byUserId(userId);
    const Relationship relationship = relationshipOf(world, viewerId, userId);

    OrderedJson data = OrderedJson::object();
    data["tags"] = OrderedJson::array();
    for (const UserInterest &interest : world.users.interestsOf(userId)) {
        OrderedJson tag = OrderedJson::object();
        tag["code"] = toStdString(interest.id);
        tag["name"] = toStdString(interest.name);
        data["tags"].push_back(tag);
    }
    data["id"] = user.id;
    data["nickname"] = user.nickname ? OrderedJson(toStdString(*user.nickname)) : OrderedJson();
    data["bio"] = creator ? toStdString(creator->intro) : std::string();
    data["public_user_code"] = toStdString(social.publicUserCode);
    data["avatar_url"] = user.avatarUrl ? toStdString(*user.avatarUrl) : std::string();
    data["creator_id"] = creator ? OrderedJson(creator->id) : OrderedJson();
    data["post_count"] =
        world.content.posts.authored(userId, std::nullopt, {}, kCountLimit).items.size();
    data["public_group_count"] = activeGroupCount(world, userId);

    OrderedJson related = OrderedJson::object();
    related["state"] = relationship.state;
    related["source_label"] = toStdString(relationship.sourceLabel);
    data["relationship"] = related;

    // A private chat is for friends, as the IM side allows it.
    const bool canChat = std::string(relationship.state) == "friend";
    OrderedJson directChat = OrderedJson::object();
    directChat["can_start"] = canChat;
    OrderedJson target = OrderedJson::object();
    if (canChat)
        target["im_user_id"] = toStdString(user.imUserId);
    directChat["target"] = target;
    data["direct_chat"] = directChat;

    const ContentPosts::Page recent = publicPosts(world, viewerId, userId, {}, kPostsPage);
    data["recent_posts"] = postPageJson(world, recent, postsScope(userId), viewerId, m.origin());
    answerCommentPresentation(route.request, data);
    return Reply::data(data);
}

// Further pages of what the profile's `recent_posts` began, under its cursor.
Reply userPosts(EndpointContext &m, const RouteContext &route)
{
    World &world = m.world;
    const qint64 userId = pathId(route.params.value(0));
    const qint64 viewerId = route.auth().userId;
    profileUser(world, viewerId, userId);
    const QString scope = postsScope(userId);
    const auto after = world.content.cursors.fromQuery(route.request, scope, 2);
    const int limit = route.request.queryValue(QStringLiteral("limit"))
                          ? queryLimit(route.request, kMaxPostsPage)
                          : kPostsPage;
    const ContentPosts::Page page =
        publicPosts(world, viewerId, userId, after.value_or(QList<qint64>()), limit);
    OrderedJson data = postPageJson(world, page, scope, viewerId, m.origin());
    answerCommentPresentation(route.request, data);
    return Reply::data(data);
}

} // namespace

void addUserProfileRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/users/{id}/profile"), Access::SignedIn,
               [m](const RouteContext &r) { return userProfile(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/users/{id}/posts"), Access::SignedIn,
               [m](const RouteContext &r) { return userPosts(*m, r); });
}

} // namespace orvat::standin
