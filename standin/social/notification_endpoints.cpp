/*
 * Answers a signed-in account's requests for its system notices and for announcements: paged
 * lists, single items and read marks. One handler object is shared by the closures of all the
 * routes, so it lives as long as they do. It holds nothing but a reference to the endpoint
 * context, which must outlive the routes; everything else is read from the world's stores on each
 * request. A list reply gives the id of its last item as `next_cursor`, and the client sends that
 * back as `cursor` to get the following page.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"

namespace orvat::standin {

namespace {
constexpr int kNoticePage = 20;
constexpr int kAnnouncementPage = 20;
constexpr std::size_t kMaxMarkedIds = 100;

OrderedJson noticeJson(const SystemNotice &notice)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = notice.id;
    json["type"] = toStdString(notice.type);
    json["title"] = toStdString(notice.title);
    json["summary"] = toStdString(notice.summary);
    // An unset optional goes out as null with its key still present, so the client finds these
    // three keys in each notice.
    json["target_type"] =
        notice.targetType ? OrderedJson(toStdString(*notice.targetType)) : OrderedJson();
    json["target_id"] = notice.targetId ? OrderedJson(*notice.targetId) : OrderedJson();
    json["event_type"] =
        notice.eventType ? OrderedJson(toStdString(*notice.eventType)) : OrderedJson();
    // The two context ids go out as a pair or not at all: with only one of them set, both keys are
    // absent, not null.
    if (notice.contextPostId && notice.contextCommentId) {
        json["context_post_id"] = *notice.contextPostId;
        json["context_comment_id"] = *notice.contextCommentId;
    }
    // Both keys come from `readAt`, so a notice can't be unread and still carry a reading time.
    json["is_read"] = notice.readAt.has_value();
    json["read_at"] = notice.readAt ? OrderedJson(isoUtc(*notice.readAt)) : OrderedJson();
    json["created_at"] = isoUtc(notice.createdAt);
    json["occurred_at"] = isoUtc(notice.createdAt);
    return json;
}

// The read mark belongs to an account and not to the announcement, so the caller looks it up and
// passes it in.
OrderedJson announcementJson(const Announcement &announcement, bool read)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = announcement.id;
    json["title"] = toStdString(announcement.title);
    json["summary"] = toStdString(announcement.summary);
    json["cover_url"] = "";
    json["is_read"] = read;
    json["announcement_type"] = toStdString(announcement.announcementType);
    json["published_at"] = isoUtc(announcement.publishedAt);
    return json;
}

// Cursors travel as decimal text, while the `id` of an item stays a JSON number.
std::string idText(qint64 id)
{
    return QString::number(id).toStdString();
}

class NotificationRoutes
{
public:
    explicit NotificationRoutes(EndpointContext &context)
        : m(context)
    {}

    // Newest first. `read_through_cursor` is the newest notice: a mark-all
    // through it covers exactly what the account could have seen.
    Reply list(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const auto before = queryId(route.request, QStringLiteral("cursor"), false);
        const int limit = queryLimit(route.request, kNoticePage);
        const SystemNotices::Page page = m.world.social.notices.page(userId, before, limit);
        OrderedJson items = OrderedJson::array();
        for (const SystemNotice &notice : page.items)
            items.push_back(noticeJson(notice));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        // A page that reports more must hold at least one item, since QList::last() needs one. Ids
        // 9, 8, 7 with more behind them give the cursor "7".
        data["next_cursor"] =
            page.hasMore ? OrderedJson(idText(page.items.last().id)) : OrderedJson();
        data["has_more"] = page.hasMore;
        data["unread_count"] = m.world.social.notices.unreadCount(userId);
        // An id of 0 or less stands for an account without notices and becomes a null cursor.
        const qint64 newest = m.world.social.notices.newestId(userId);
        data["read_through_cursor"] = newest > 0 ? OrderedJson(idText(newest)) : OrderedJson();
        return Reply::data(data);
    }

    Reply one(const RouteContext &route) const
    {
        const qint64 id = pathId(route.params.value(0));
        const auto notice = m.world.social.notices.find(id);
        // A notice of another account gets the same answer as a missing one, so the reply doesn't
        // tell which ids exist.
        if (!notice || notice->userId != route.auth().userId)
            throw ApiError::notFound(QStringLiteral("通知不存在或已失效"));
        return Reply::data(noticeJson(*notice));
    }

    // {notification_ids}, {all: true} with or without a cursor, or a cursor
    // alone. A cursor older than the newest notice is stale (40001): the
    // client reloads and sees what came since.
    Reply markRead(const RouteContext &route) const
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // An unknown key fails the whole request before any notice is marked, so a misspelt key
        // can't pass for a smaller selection.
        for (const auto &[key, value] : body.items()) {
            if (key != "notification_ids" && key != "all" && key != "read_through_cursor")
                throw fields.invalid(key.c_str());
        }
        QList<qint64> ids;
        if (fields.has("notification_ids")) {
            for (const Json &id : fields.array("notification_ids", kMaxMarkedIds)) {
                // The type is tested first because get<qint64>() throws the JSON library's own
                // error on a string, not the field error the client expects.
                if (!id.is_number_integer() || id.get<qint64>() < 1)
                    throw fields.invalid("notification_ids");
                ids.append(id.get<qint64>());
            }
        }
        const bool all = fields.has("all") && fields.flag("all");
        const qint64 userId = route.auth().userId;
        std::optional<qint64> through;
        if (fields.has("read_through_cursor"))
            through = readThrough(fields, m.world.social.notices.newestId(userId));
        // {"all": false} alone gets this far with nothing selected and is refused here.
        if (ids.isEmpty() && !all && !through)
            throw ApiError::invalidParameter(QStringLiteral("没有要标记的通知"));

        SystemNotices &notices = m.world.social.notices;
        // One transaction spans both marks, so the listed ids and the range are committed
        // together. The checks that can refuse the body have all run before it opens.
        Database::Transaction transaction(m.world.db());
        int marked = notices.markRead(userId, ids, m.now());
        // With a cursor the range ends at the id the client named, even if `all` is set too; `all`
        // alone takes the newest notice at this moment.
        if (all || through)
            marked += notices.markReadThrough(userId, through.value_or(notices.newestId(userId)),
                                              m.now());
        transaction.commit();
        OrderedJson data = OrderedJson::object();
        data["marked_count"] = marked;
        data["unread_count"] = notices.unreadCount(userId);
        return Reply::data(data);
    }

    // The page itself doesn't depend on the account; only `is_read` does, and it is looked up item
    // by item.
    Reply announcements(const RouteContext &route) const
    {
        const auto before = queryId(route.request, QStringLiteral("cursor"), false);
        const int limit = queryLimit(route.request, kAnnouncementPage);
        const Announcements &store = m.world.social.announcements;
        const Announcements::Page page = store.page(before, limit, m.now());
        OrderedJson items = OrderedJson::array();
        for (const Announcement &announcement : page.items)
            items.push_back(
                announcementJson(announcement, store.isRead(route.auth().userId, announcement.id)));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        data["next_cursor"] =
            page.hasMore ? OrderedJson(idText(page.items.last().id)) : OrderedJson();
        data["has_more"] = page.hasMore;
        return Reply::data(data);
    }

    // An announcement that is found but no longer available still gets a data reply, with empty
    // content; `lifecycle_state` and `is_available` tell the client why.
    Reply announcement(const RouteContext &route) const
    {
        const Announcement found = published(route);
        OrderedJson data = announcementJson(
            found, m.world.social.announcements.isRead(route.auth().userId, found.id));
        // Nobody reads the body of one withdrawn, expired or over.
        data["content"] = found.isAvailable ? toStdString(found.content) : std::string();
        data["lifecycle_state"] = toStdString(found.lifecycleState);
        data["is_available"] = found.isAvailable;
        return Reply::data(data);
    }

    // The lookup comes first, so an unknown id ends in "not found" and leaves no mark.
    // Availability isn't asked, so one that has ended can be marked too.
    Reply markAnnouncementRead(const RouteContext &route) const
    {
        const Announcement found = published(route);
        m.world.social.announcements.markRead(route.auth().userId, found.id, m.now());
        OrderedJson data = OrderedJson::object();
        data["id"] = found.id;
        data["is_read"] = true;
        return Reply::data(data);
    }

private:
    // Gives the cursor's id, provided it equals `newest`. With `newest` 42, "42" passes while "41"
    // and "43" are both refused, the first because a notice came since.
    static qint64 readThrough(const Fields &fields, qint64 newest)
    {
        // 20 characters are enough for any positive qint64, which has at most 19 digits.
        const QString text = fields.text("read_through_cursor", 20);
        qint64 through = 0;
        try {
            // The parser is the one for ids in paths; its error is replaced by one that names the
            // body field.
            through = pathId(text);
        } catch (const ApiError &) {
            throw fields.invalid("read_through_cursor");
        }
        if (through != newest)
            throw ApiError::invalidParameter(QStringLiteral("系统消息已更新，请刷新后重试"));
        return through;
    }

    // Shared by the detail and the read mark, so both refuse the same ids with the same answer.
    Announcement published(const RouteContext &route) const
    {
        const auto found =
            m.world.social.announcements.find(pathId(route.params.value(0)), m.now());
        if (!found)
            throw ApiError::notFound(QStringLiteral("公告不存在或已下线"));
        return *found;
    }

    EndpointContext &m;
};
} // namespace

void addNotificationRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<NotificationRoutes>(context);
    const auto notices = QStringLiteral("/api/v1/me/notifications");
    const auto announcements = QStringLiteral("/api/v1/announcements");
    router.add("GET", notices, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->list(r); });
    // Before "/{id}", which the path would match too.
    router.add("PATCH", notices + QStringLiteral("/read-state"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->markRead(r); });
    router.add("GET", notices + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->one(r); });
    router.add("GET", announcements, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->announcements(r); });
    router.add("GET", announcements + QStringLiteral("/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->announcement(r); });
    router.add("PUT", announcements + QStringLiteral("/{id}/read"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->markAnnouncementRead(r); });
}

} // namespace orvat::standin
