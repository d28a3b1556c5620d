/*
 * Answers the requests about a signed-in account's groups: paged lists, one group's detail, edits
 * to a group's profile, and the account's own conversation settings for a group. Writes follow one
 * pattern: check the body's keys, load the group and check the caller's role, compare "If-Match"
 * with the stored version, change a local copy, raise its version and save. Group edits are also
 * passed on to the IM side through GroupMirror, while conversation settings are stored per account
 * and leave the group record alone. The last function also registers the other chat group routes,
 * where order matters for overlapping paths.
 */
#include "http/character_count.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "media/media_urls.h"
#include "chat_group/chat_group_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "chat_group/group_membership.h"
#include "chat_group/group_mirror.h"
#include "http/if_match.h"
#include "social/social_errors.h"

#include <algorithm>

namespace orvat::standin {

namespace {
constexpr int kMineMaxPage = 100;
constexpr int kRecommendationPage = 50;
// Compared with QString::size(), which counts UTF-16 units; the three text limits below go through
// trimmedText and count characters instead.
constexpr qsizetype kMaxProviderGroupId = 128;
constexpr qsizetype kMaxGroupName = 30;
constexpr qsizetype kMaxNotice = 500;
constexpr qsizetype kMaxRemark = 64;

// An absent parameter gives nullopt, which callers take as "no filter"; one that is present but
// blank is refused, not treated as absent.
std::optional<QString> providerGroupIdQuery(const Request &request)
{
    const auto value = request.queryValue(QStringLiteral("provider_group_id"));
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxProviderGroupId)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 provider_group_id 无效"));
    return trimmed;
}

// Absent means false. The comparison is case-sensitive, so "TRUE" or "yes" is an error and not a
// silent false.
bool flagQuery(const Request &request, const QString &key)
{
    const auto value = request.queryValue(key);
    if (!value || *value == QLatin1String("false") || *value == QLatin1String("0"))
        return false;
    if (*value == QLatin1String("true") || *value == QLatin1String("1"))
        return true;
    throw ApiError::invalidParameter(QStringLiteral("查询参数 %1 无效").arg(key));
}

// Shared by both lists. The cursor is the id of the last item sent, as a string: a page ending
// with group 42 that has more gives "42", and the last page gives null. `hasMore` therefore
// requires a page with at least one item, or last() has nothing to return.
OrderedJson summaryPage(const EndpointContext &m, const ChatGroups::GroupPage &page,
                        qint64 viewerId)
{
    OrderedJson items = OrderedJson::array();
    for (const ChatGroupRecord &group : page.items)
        items.push_back(chatGroupSummaryJson(m.world, group, viewerId));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().id).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return data;
}

// The account's active groups (also the creation bootstrap: the page carries
// the creation policy).
Reply myGroups(const EndpointContext &m, const RouteContext &route)
{
    // "active" is the only status accepted and equals leaving it out; the value is not passed on
    // to the query.
    const auto status = route.request.queryValue(QStringLiteral("status"));
    if (status && *status != QLatin1String("active"))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
    // No cursor becomes 0, which stands for the start of the list.
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kMineMaxPage);
    const bool managedOnly = flagQuery(route.request, QStringLiteral("managed_only"));
    const auto providerGroupId = providerGroupIdQuery(route.request);
    const qint64 userId = route.auth().userId;
    OrderedJson data = summaryPage(
        m, m.world.social.groups.groupsOf(userId, managedOnly, providerGroupId, cursor, limit),
        userId);
    data["creation_policy"] = creationPolicyJson();
    return Reply::data(data);
}

// Same page shape and cursor rule as myGroups, but with a smaller page limit, no filters and no
// creation policy.
Reply recommendations(const EndpointContext &m, const RouteContext &route)
{
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kRecommendationPage);
    const qint64 userId = route.auth().userId;
    return Reply::data(
        summaryPage(m, m.world.social.groups.recommendedFor(userId, cursor, limit), userId));
}

// Here `provider_group_id` is a cross-check, not a search key: the group is found by the path id,
// and if its IM id differs from the one sent, the answer is "not found" even though the group
// exists.
Reply detail(const EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const auto providerGroupId = providerGroupIdQuery(route.request);
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = visibleGroup(m.world, groupId, userId);
    if (providerGroupId && *providerGroupId != group.providerGroupId)
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    GroupMirror mirror(m.world, m.im);
    // Comes before the detail is built, because chatGroupDetailJson reads the same world and
    // should see it after this step.
    settleSelfJoinSync(m.world, mirror, group, userId, m.now());
    return Reply::data(chatGroupDetailJson(m.world, group, userId, m.now()));
}

// Only the keys of `allowed` may be sent, and at least one of them.
void requireKnownKeys(const Json &body, std::initializer_list<const char *> allowed)
{
    // An empty object is refused because the callers raise the version without comparing values,
    // so it would cost a version and change nothing.
    if (body.empty())
        throw ApiError::invalidParameter(QStringLiteral("请求体没有可修改的内容"));
    // One unknown key refuses the whole request, and the error names that key, so a misspelt field
    // is not dropped unnoticed.
    for (const auto &[key, value] : body.items()) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&key](const char *name) { return key == name; }))
            throw Fields(body).invalid(key.c_str());
    }
}

// A text member trimmed; empty allowed; refused when not a string or longer
// than `maxLength` after trimming.
QString trimmedText(const Json &body, const char *key, qsizetype maxLength)
{
    // The body is const, so operator[] does not insert a missing key and must not be used on one;
    // callers test contains() first.
    const Json &value = body[key];
    if (!value.is_string())
        throw Fields(body).invalid(key);
    // With a limit of 30, a text over 240 UTF-16 units is refused by the first test and
    // characterCount never runs on it.
    const QString text = toQString(value.get<std::string>()).trimmed();
    // Counted as the client counts them; the raw size bounds the work.
    if (text.size() > 8 * maxLength || characterCount(text) > maxLength)
        throw Fields(body).invalid(key);
    return text;
}

// Name and avatar are the owner's; notice and join policy any manager's.
Reply updateGroup(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    requireKnownKeys(body, {"name", "pinned_notice", "avatar_asset_id", "join_policy"});
    // A local copy: the fields below are checked and set on it one after another, so a bad later
    // field throws before update() and none of the earlier ones is stored.
    ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    const ChatGroupMember member = requireManager(m.world, group, userId);
    // The request is refused as a whole: an administrator who sends a notice together with a name
    // gets neither changed.
    if ((body.contains("name") || body.contains("avatar_asset_id")) && !member.isOwner())
        throw forbidden(QStringLiteral("仅群主可以修改群名称和群头像"));
    requireIfMatch(route.request, group.version, QStringLiteral("群资料已被修改，请刷新后重试"));

    // Collects just the fields that were sent, for the IM side. The join policy is stored in the
    // record but not put in here.
    SimGroupInfoChange change;
    if (body.contains("name")) {
        const QString name = trimmedText(body, "name", kMaxGroupName);
        // A name can't be cleared, while an empty notice below is accepted and removes the notice.
        if (name.isEmpty())
            throw Fields(body).invalid("name");
        group.name = name;
        change.name = name;
    }
    if (body.contains("pinned_notice")) {
        group.pinnedNotice = trimmedText(body, "pinned_notice", kMaxNotice);
        change.notification = group.pinnedNotice;
    }
    if (body.contains("avatar_asset_id")) {
        const QString assetId = trimmedText(body, "avatar_asset_id", 64);
        // The image must be the caller's own and uploaded for use as a group avatar; an unknown
        // id, someone else's file and a wrong purpose all give the same error.
        const auto asset = m.world.media.find(assetId);
        if (!asset || asset->ownerId != userId ||
            asset->purpose != QLatin1String("chat_group_avatar"))
            throw Fields(body).invalid("avatar_asset_id");
        group.avatarUrl = mediaUrl(m.origin(), assetId);
        change.faceUrl = group.avatarUrl;
    }
    if (body.contains("join_policy")) {
        const QString policy = trimmedText(body, "join_policy", 16);
        if (policy != QLatin1String("open") && policy != QLatin1String("approval"))
            throw Fields(body).invalid("join_policy");
        group.joinPolicy = policy;
    }
    // One step per request, however many fields it held and even if the values are the same as
    // before: name and notice sent together at version 4 give 5.
    group.version += 1;
    m.world.social.groups.update(group);
    GroupMirror(m.world, m.im).changeInfo(group, change, userId);
    return Reply::data(chatGroupDetailJson(m.world, group, userId, m.now()));
}

// Without a saved row this builds the defaults but does not store them, so reading creates
// nothing. The default version is also what the first update's "If-Match" is compared with.
ConversationPreference groupPreference(const EndpointContext &m, qint64 userId, qint64 groupId)
{
    if (auto saved =
            m.world.conversationPreferences.find(userId, QStringLiteral("chat_group"), groupId))
        return *saved;
    ConversationPreference fresh;
    fresh.conversationType = QStringLiteral("chat_group");
    fresh.targetId = groupId;
    return fresh;
}

// "pinned_at" is null even for a pinned conversation; clients have to go by "pinned". A remark
// that isn't set is sent as null, not as an empty string.
OrderedJson groupPreferenceJson(qint64 groupId, const ConversationPreference &preference)
{
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = groupId;
    data["mute_notifications"] = preference.muteNotifications;
    data["pinned"] = preference.pinned;
    data["pinned_at"] = nullptr;
    data["conversation_remark"] =
        preference.remark ? OrderedJson(toStdString(*preference.remark)) : OrderedJson();
    data["version"] = preference.version;
    return data;
}

// The membership check has to come first, since groupPreference would return defaults for a group
// the account has nothing to do with.
Reply conversationPreference(const EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    requireMember(m.world, activeGroup(m.world, groupId, userId), userId);
    return Reply::data(groupPreferenceJson(groupId, groupPreference(m, userId, groupId)));
}

// Lays the keys that were sent over the saved or default settings and leaves the others as they
// were. The version checked is that of this account's settings, so members never conflict with
// each other or with edits of the group.
Reply updateConversationPreference(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    requireKnownKeys(body, {"mute_notifications", "pinned", "conversation_remark"});
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    requireMember(m.world, group, userId);
    ConversationPreference preference = groupPreference(m, userId, groupId);
    requireIfMatch(route.request, preference.version,
                   QStringLiteral("会话设置已在其他设备修改，请刷新后重试"));
    const Fields fields(body);
    if (body.contains("mute_notifications"))
        preference.muteNotifications = fields.flag("mute_notifications");
    if (body.contains("pinned"))
        preference.pinned = fields.flag("pinned");
    if (body.contains("conversation_remark")) {
        // Null must be handled before trimmedText, which refuses whatever is not a string. Null,
        // "" and a text of blanks all clear the remark.
        const QString remark = body["conversation_remark"].is_null()
                                   ? QString()
                                   : trimmedText(body, "conversation_remark", kMaxRemark);
        preference.remark = remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
    }
    // Until the IM side of the group is confirmed its id is not copied, and the settings keep the
    // provider id they had.
    if (group.providerConfirmed)
        preference.providerId = group.providerGroupId;
    // Raised on the copy before saving, so the reply carries the version the client must send with
    // its next change.
    preference.version += 1;
    m.world.conversationPreferences.save(userId, preference);
    return Reply::data(groupPreferenceJson(groupId, preference));
}
} // namespace

void addChatGroupRoutes(Router &router, EndpointContext &context)
{
    // Captured by value in each handler and used whenever a request comes in, so the context has
    // to live as long as the router.
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/me/chat-groups"), Access::SignedIn,
               [m](const RouteContext &r) { return myGroups(*m, r); });
    // Before "/chat-groups/{id}", which the same path would match.
    router.add("GET", QStringLiteral("/api/v1/chat-groups/recommendations"), Access::SignedIn,
               [m](const RouteContext &r) { return recommendations(*m, r); });
    // Must also stay ahead of "/chat-groups/{id}": otherwise "search" would be taken for an id and
    // reach detail.
    addChatGroupSearchRoute(router, context);
    router.add("GET", QStringLiteral("/api/v1/chat-groups/{id}"), Access::SignedIn,
               [m](const RouteContext &r) { return detail(*m, r); });
    router.add("PATCH", QStringLiteral("/api/v1/chat-groups/{id}"), Access::SignedIn,
               [m](const RouteContext &r) { return updateGroup(*m, r); });
    // These two paths are spelled "chat_groups" with an underscore, unlike the list route
    // "/me/chat-groups"; clients depend on the exact spelling.
    router.add("GET", QStringLiteral("/api/v1/me/chat_groups/{id}/conversation_preferences"),
               Access::SignedIn,
               [m](const RouteContext &r) { return conversationPreference(*m, r); });
    router.add("PUT", QStringLiteral("/api/v1/me/chat_groups/{id}/conversation_preferences"),
               Access::SignedIn,
               [m](const RouteContext &r) { return updateConversationPreference(*m, r); });
    addChatGroupMemberRoutes(router, context);
    addChatGroupMentionRoutes(router, context);
    addChatGroupCaptureRoutes(router, context);
    addChatGroupJoiningRoutes(router, context);
    addChatGroupManagementChangeRoutes(router, context);
    addChatGroupMessageContextRoutes(router, context);
    addChatGroupSwitchRoutes(router, context);
    addChatGroupInvitationRoutes(router, context);
    addChatGroupCreationRoutes(router, context);
}

} // namespace orvat::standin
