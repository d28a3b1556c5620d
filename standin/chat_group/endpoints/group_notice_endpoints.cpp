/*
 * Serves a user's group notices: join applications and departures for the groups they manage, and
 * a feed of management actions that can be marked read. The list handlers read the query, take a
 * page of records for the signed-in user from GroupNotices, and turn each record into JSON with
 * names looked up at that moment. Paging runs through the client: cursorOf writes the last item's
 * position into next_cursor, and the next request sends it back, so the writing and the reading of
 * a cursor must change together.
 */
#include "http/endpoint_context.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "chat_group/group_notices.h"

namespace orvat::standin {

namespace {
constexpr int kNoticePage = 20;

// Falls back to a general word for a group chat when the record is not found, so the notice still
// has a name to show.
std::string groupNameOf(World &world, qint64 groupId)
{
    const auto group = world.social.groups.find(groupId);
    return toStdString(group ? group->name : QStringLiteral("群聊"));
}

// Nickname and avatar of an account; null when it is gone or has none.
void putPerson(World &world, OrderedJson &json, qint64 userId)
{
    const auto user = world.users.byId(userId);
    json["nickname"] = user && user->nickname && !user->nickname->isEmpty()
                           ? OrderedJson(toStdString(*user->nickname))
                           : OrderedJson();
    json["avatar_url"] = user && user->avatarUrl && !user->avatarUrl->isEmpty()
                             ? OrderedJson(toStdString(*user->avatarUrl))
                             : OrderedJson();
}

// Unlike putPerson, this gives an empty string rather than null when there is no account or
// nickname.
std::string nameOf(World &world, qint64 userId)
{
    const auto user = world.users.byId(userId);
    return user && user->nickname ? toStdString(*user->nickname) : std::string();
}

// The cursor of a page: the last item's id, or for decided applications its
// decision time and id ("<millis>-<id>").
template <typename T> QString cursorOf(const T &last)
{
    return QString::number(last.id);
}
// An ordinary function is preferred to the template for this type. It must stay above pageJson,
// whose call would otherwise find just the template and write a bare id for decided applications.
QString cursorOf(const ManagedApplication &last)
{
    // Pending applications are placed by id alone. A decided one with id 57 and decision time
    // 1700000000000 gives "1700000000000-57", where the id tells apart decisions made in the same
    // millisecond.
    if (last.status == QLatin1String("pending"))
        return QString::number(last.id);
    return QStringLiteral("%1-%2").arg(last.decidedAt.value_or(0)).arg(last.id);
}

// Reads back what cursorOf wrote for applications; an absent or empty cursor means the first page.
GroupNotices::ApplicationCursor applicationCursor(const Request &request)
{
    const QString text = request.queryValue(QStringLiteral("cursor")).value_or(QString());
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(QLatin1Char('-'));
    bool ok = parts.size() <= 2;
    GroupNotices::ApplicationCursor cursor;
    qint64 *fields[] = {&cursor.decidedAt, &cursor.id};
    // A single part goes to the id, slot 1; two parts fill time and id in order. So "57" sets the
    // id only, and "1700000000000-57" sets both. Refused are "1-2-3" for its three parts, "abc",
    // "-5" because its first part is empty, and zeros.
    for (qsizetype i = 0; ok && i < parts.size(); ++i) {
        *fields[parts.size() == 1 ? 1 : i] = parts[i].toLongLong(&ok);
        ok = ok && *fields[parts.size() == 1 ? 1 : i] > 0;
    }
    if (!ok)
        throw ApiError::invalidParameter(QStringLiteral("cursor"));
    return cursor;
}

template <typename T>
OrderedJson pageJson(const GroupNotices::Page<T> &page, const OrderedJson &items)
{
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // last() must not be called on an empty list, hence the second test.
    data["next_cursor"] = page.hasMore && !page.items.isEmpty()
                              ? OrderedJson(cursorOf(page.items.last()).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    data["total_count"] = page.totalCount;
    return data;
}

OrderedJson applicationJson(World &world, const ManagedApplication &a)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = a.id;
    json["chat_group_id"] = a.groupId;
    json["chat_group_name"] = groupNameOf(world, a.groupId);
    json["user_id"] = a.userId;
    putPerson(world, json, a.userId);
    json["application_message"] = toStdString(a.applicationMessage);
    json["status"] = toStdString(a.status);
    json["request_source"] = toStdString(a.requestSource);
    // An invited account was put forward by its inviter; without one, the applicant counts as the
    // requester.
    json["requested_by_user_id"] = a.invitedByUserId ? *a.invitedByUserId : a.userId;
    json["created_at"] = isoUtc(a.createdAt);
    // The decision time once there is one, the application time until then.
    json["occurred_at"] = isoUtc(a.decidedAt.value_or(a.createdAt));
    return json;
}

OrderedJson removalJson(World &world, const MemberRemoval &r)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = r.id;
    json["chat_group_id"] = r.groupId;
    json["chat_group_name"] = groupNameOf(world, r.groupId);
    json["user_id"] = r.userId;
    putPerson(world, json, r.userId);
    json["left_at"] = isoUtc(r.leftAt);
    json["leave_source"] = toStdString(r.leaveSource);
    // The same time as left_at, under the key that applications use too, so clients can treat both
    // kinds of item alike.
    json["occurred_at"] = isoUtc(r.leftAt);
    return json;
}

// section=pending|processed|removed, cursor (an id from the previous page), limit up to 20.
Reply managedNotices(EndpointContext &m, const RouteContext &route)
{
    const QString section =
        route.request.queryValue(QStringLiteral("section")).value_or(QStringLiteral("pending"));
    const int limit = queryLimit(route.request, kNoticePage);
    const qint64 userId = route.auth().userId;
    GroupNotices notices(m.world.db());
    OrderedJson items = OrderedJson::array();
    // Removals are another record type with a plain id cursor, so this section reads its own
    // cursor and returns before the application checks below.
    if (section == QLatin1String("removed")) {
        const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
        const auto page = notices.removals(userId, cursor, limit);
        for (const MemberRemoval &removal : page.items)
            items.push_back(removalJson(m.world, removal));
        return Reply::data(pageJson(page, items));
    }
    if (section != QLatin1String("pending") && section != QLatin1String("processed"))
        throw ApiError::invalidParameter(QStringLiteral("section"));
    const bool pending = section == QLatin1String("pending");
    const GroupNotices::ApplicationCursor cursor = applicationCursor(route.request);
    // A decision time marks a cursor as one from the processed section; a pending page continues
    // from an id alone.
    if (pending && cursor.decidedAt != 0)
        throw ApiError::invalidParameter(QStringLiteral("cursor"));
    const auto page = notices.applications(userId, pending, cursor, limit);
    for (const ManagedApplication &application : page.items)
        items.push_back(applicationJson(m.world, application));
    return Reply::data(pageJson(page, items));
}

// Newest first; `before` is the id of the last notice already shown.
Reply managementNotices(EndpointContext &m, const RouteContext &route)
{
    const qint64 before = queryId(route.request, QStringLiteral("before"), false).value_or(0);
    const qint64 userId = route.auth().userId;
    // The page size is fixed here; this endpoint reads no limit from the query.
    const auto page = GroupNotices(m.world.db()).managementNotices(userId, before, kNoticePage);
    OrderedJson items = OrderedJson::array();
    for (const ManagementNotice &notice : page.items) {
        OrderedJson json = OrderedJson::object();
        json["id"] = notice.id;
        json["chat_group_id"] = notice.groupId;
        json["group_name"] = groupNameOf(m.world, notice.groupId);
        json["action"] = toStdString(notice.action);
        json["operator_user_id"] = notice.operatorUserId;
        json["operator_name"] = nameOf(m.world, notice.operatorUserId);
        json["target_user_id"] = notice.targetUserId;
        json["target_name"] = nameOf(m.world, notice.targetUserId);
        json["occurred_at"] = isoUtc(notice.occurredAt);
        json["read_at"] = notice.readAt ? OrderedJson(isoUtc(*notice.readAt)) : OrderedJson();
        items.push_back(json);
    }
    OrderedJson data = pageJson(page, items);
    // pageJson is shared with the section lists, which do report a total; this feed leaves it out.
    data.erase("total_count");
    return Reply::data(data);
}

// {ids: [id, ...]}, numbers or decimal texts; ids the account cannot see are skipped.
Reply markManagementNoticesRead(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Json &ids = Fields(body).array("ids", 200);
    QList<qint64> parsed;
    for (const Json &id : ids) {
        // Numbers of 0 or less fall through to the text handling, where ok stays false, and are
        // refused there.
        if (id.is_number_integer() && id.get<qint64>() > 0) {
            parsed.append(id.get<qint64>());
            continue;
        }
        bool ok = false;
        const qint64 value =
            id.is_string() ? QString::fromStdString(id.get<std::string>()).toLongLong(&ok) : 0;
        // One bad entry refuses the whole request before anything is marked, as the marking comes
        // after the loop. The text "0" parses well but fails the second test.
        if (!ok || value <= 0)
            throw Fields(body).invalid("ids");
        parsed.append(value);
    }
    const int marked =
        GroupNotices(m.world.db()).markManagementNoticesRead(route.auth().userId, parsed, m.now());
    OrderedJson data = OrderedJson::object();
    data["marked_count"] = marked;
    return Reply::data(data);
}
} // namespace

void addGroupNoticeRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("GET", QStringLiteral("/api/v1/me/managed-chat-group-notices"), Access::SignedIn,
               [m](const RouteContext &r) { return managedNotices(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/me/group-management-notices"), Access::SignedIn,
               [m](const RouteContext &r) { return managementNotices(*m, r); });
    router.add("POST", QStringLiteral("/api/v1/me/group-management-notices/read"), Access::SignedIn,
               [m](const RouteContext &r) { return markManagementNoticesRead(*m, r); });
}

} // namespace orvat::standin
