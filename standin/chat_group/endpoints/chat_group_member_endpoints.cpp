/*
 * Lists a group's active members and lets managers change a role, set or lift a mute, or remove
 * someone. Both kinds of write take the same path: requireManager establishes the actor, target
 * establishes who may be acted on, further limits hold administrators back from one another, and
 * requireIfMatch compares versions. Only then is the store changed and the IM mirror told. Keeping
 * that order means a refused request leaves no trace on either side.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "chat_group/chat_group_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "chat_group/group_membership.h"
#include "chat_group/group_mirror.h"
#include "http/if_match.h"
#include "social/social_errors.h"

#include <QDateTime>

namespace orvat::standin {

namespace {
constexpr int kMemberPage = 50;
constexpr qsizetype kMaxKeyword = 64;
// The LL suffix makes the whole product 64-bit; its value, 2592000000, is beyond a 32-bit int.
constexpr qint64 kMaxMuteMillis = 30LL * 24 * 3600 * 1000;

// Shared by updateMember and removeMember, so a version mismatch reads the same in both.
QString conflictText()
{
    return QStringLiteral("成员信息已变化，请刷新后重试");
}

// An absent role and an empty one both mean no filter; any other text must be one of the three
// role names.
std::optional<QString> roleQuery(const Request &request)
{
    const auto role = request.queryValue(QStringLiteral("role"));
    if (!role || role->isEmpty())
        return std::nullopt;
    if (*role != QLatin1String("owner") && *role != QLatin1String("admin") &&
        *role != QLatin1String("member"))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 role 无效"));
    return role;
}

// The group's active members, for its own active members.
Reply members(const EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const auto role = roleQuery(route.request);
    const auto status = route.request.queryValue(QStringLiteral("status"));
    // "active" is the one value accepted, as the list holds no others. Unlike an empty role, an
    // empty status is refused.
    if (status && *status != QLatin1String("active"))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
    const QString keyword =
        route.request.queryValue(QStringLiteral("keyword")).value_or(QString()).trimmed();
    if (keyword.size() > kMaxKeyword)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 keyword 无效"));
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kMemberPage);
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    // Checked before the page is read, so an outsider gets an error and no members.
    requireMember(m.world, group, userId);

    const auto page = m.world.social.groups.members(groupId, role, keyword, cursor, limit);
    OrderedJson items = OrderedJson::array();
    for (const ChatGroupMember &member : page.items)
        items.push_back(chatGroupMemberJson(m.world, member, m.now()));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // Paging runs on the user id, not on a row id: the last one shown goes out as text for the
    // next request's cursor. last() is reached only when there is a further page.
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().userId).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return Reply::data(data);
}

// The member acted on: active, not the acting account, not the owner.
ChatGroupMember target(const EndpointContext &m, const ChatGroupRecord &group, qint64 userId,
                       qint64 actorId)
{
    // The order of the checks decides the error: someone not in the group is "not found", while
    // the caller's own account and the owner are "forbidden". Callers can rely on the result being
    // an active member other than the owner.
    const auto member = m.world.social.groups.member(group.id, userId);
    if (!member || !member->isActive())
        throw ApiError::notFound(QStringLiteral("该成员不在群中"));
    if (userId == actorId)
        throw forbidden(QStringLiteral("不能对自己执行此操作"));
    if (member->isOwner())
        throw forbidden(QStringLiteral("不能对群主执行此操作"));
    return *member;
}

// A time in the future (at most 30 days ahead) as ISO-8601 with its offset,
// or null to lift the mute.
std::optional<qint64> muteUntilOf(const Json &body, qint64 now)
{
    // The caller must have made sure the key is present, since operator[] on a const Json does not
    // allow a missing one.
    const Json &value = body["mute_until"];
    if (value.is_null())
        return std::nullopt;
    // A value that is not a string becomes an invalid time here and so shares the error for
    // unreadable text below.
    const QDateTime time =
        value.is_string()
            ? QDateTime::fromString(toQString(value.get<std::string>()), Qt::ISODateWithMs)
            : QDateTime();
    // Text without an offset is parsed as local time and would depend on the server's zone.
    // "2030-01-01T12:00:00" is therefore refused, while the same time ending in "Z" or "+08:00" is
    // accepted.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        throw Fields(body).invalid("mute_until");
    const qint64 until = time.toMSecsSinceEpoch();
    // The present moment itself is refused, and exactly 30 days from now is still allowed.
    if (until <= now || until > now + kMaxMuteMillis)
        throw ApiError::invalidParameter(QStringLiteral("禁言时间无效"));
    return until;
}

// Roles are the owner's to give; mutes any manager's (administrators only on
// plain members).
Reply updateMember(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 memberUserId = pathId(route.params.value(1));
    const qint64 userId = route.auth().userId;
    const Json body = jsonObjectBody(route.request);
    // Without this, an empty object would pass every check, raise the version and change nothing
    // else.
    if (body.empty())
        throw ApiError::invalidParameter(QStringLiteral("请求体没有可修改的内容"));
    for (const auto &[key, value] : body.items()) {
        if (key != "role" && key != "mute_until")
            throw Fields(body).invalid(key.c_str());
    }
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    const ChatGroupMember actor = requireManager(m.world, group, userId);
    ChatGroupMember member = target(m, group, memberUserId, userId);

    std::optional<QString> role;
    if (body.contains("role")) {
        if (!actor.isOwner())
            throw forbidden(QStringLiteral("仅群主可以设置管理员"));
        role = Fields(body).text("role", 16);
        if (*role != QLatin1String("admin") && *role != QLatin1String("member"))
            throw Fields(body).invalid("role");
    }
    // Two layers keep three cases apart: the outer one is empty when the field was not sent, the
    // inner one is empty when null was sent to lift the mute, and otherwise it holds the end time.
    std::optional<std::optional<qint64>> mute;
    if (body.contains("mute_until")) {
        if (!actor.isOwner() && member.role == QLatin1String("admin"))
            throw forbidden(QStringLiteral("管理员不能禁言其他管理员"));
        mute.emplace(muteUntilOf(body, m.now()));
    }
    // Compares against the version that target has just read, before the record is altered. A
    // client working from an older view gets a conflict instead of overwriting the newer state.
    requireIfMatch(route.request, member.version, conflictText());

    // Has to be worked out before the assignment below, after which the two roles would be equal.
    const bool roleChanged = role && *role != member.role;
    if (role)
        member.role = *role;
    if (mute)
        member.muteUntil = *mute;
    // Rises once per request, even if role and mute change together or the role sent is the one
    // already held.
    member.version += 1;
    m.world.social.groups.saveMember(member);
    if (roleChanged)
        GroupMirror(m.world, m.im).setRole(group, member.userId, member.role, userId);
    // Passed on whenever the field was sent, including null, as the mirror must also hear that a
    // mute is lifted. A role, in contrast, is passed on only if it differs.
    if (mute)
        GroupMirror(m.world, m.im).setMute(group, member.userId, member.muteUntil);
    return Reply::data(chatGroupMemberJson(m.world, member, m.now()));
}

Reply removeMember(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 memberUserId = pathId(route.params.value(1));
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    const ChatGroupMember actor = requireManager(m.world, group, userId);
    const ChatGroupMember member = target(m, group, memberUserId, userId);
    // The owner may remove an administrator; the owner as the one to be removed has already been
    // ruled out by target.
    if (!actor.isOwner() && member.role == QLatin1String("admin"))
        throw forbidden(QStringLiteral("管理员不能移出其他管理员"));
    requireIfMatch(route.request, member.version, conflictText());

    GroupMirror mirror(m.world, m.im);
    // Shares the helper used for leaving of one's own accord; MembershipEnd::removed and the
    // acting manager's id are what tell the two apart.
    endMembership(m.world, mirror, group, member, MembershipEnd::removed, userId, m.now());
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = groupId;
    data["user_id"] = memberUserId;
    data["status"] = "removed";
    return Reply::data(data);
}
} // namespace

void addChatGroupMemberRoutes(Router &router, EndpointContext &context)
{
    // Copied into the handlers as a plain pointer, so the context must live as long as the router
    // uses them.
    EndpointContext *m = &context;
    const auto base = QStringLiteral("/api/v1/chat-groups/{id}/members");
    router.add("GET", base, Access::SignedIn,
               [m](const RouteContext &r) { return members(*m, r); });
    router.add("PATCH", base + QStringLiteral("/{userId}"), Access::SignedIn,
               [m](const RouteContext &r) { return updateMember(*m, r); });
    router.add("DELETE", base + QStringLiteral("/{userId}"), Access::SignedIn,
               [m](const RouteContext &r) { return removeMember(*m, r); });
}

} // namespace orvat::standin
