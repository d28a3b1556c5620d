/*
 * Serves the message center: its summary, notifications, announcements and their read marks. The
 * fetching and marking methods pass the client to free coroutines that make one request and decode
 * the reply, so a running request does not rely on the repository object. Lists are paged by
 * cursor, and the first page is asked for without one. The factory ties the repository to one
 * account.
 */
#include "network_notification_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

// The notice texts of moderation cases come whole only when asked for.
nlohmann::json notificationQuery()
{
    // The inner braces make a pair and the outer ones an object, {"community_case_details": true}.
    // With a single pair of braces it would be the array ["community_case_details", true], and
    // addCursor would throw when setting a cursor on it.
    return nlohmann::json{{"community_case_details", true}};
}

// An absent and an empty cursor are treated alike: no cursor parameter is sent. `query` has to be
// an object or null, since a text key cannot index other JSON types.
void addCursor(nlohmann::json &query, const std::optional<QString> &cursor)
{
    if (cursor && !cursor->isEmpty())
        query["cursor"] = cursor->toStdString();
}

CursorPage<AnnouncementSummary> announcementPage(const Json &data)
{
    return CursorPage<AnnouncementSummary>::fromJson(data, &AnnouncementSummary::fromJson);
}

// The client's put is given a decoder that returns a value; the true is a filler that
// putAnnouncementRead drops.
bool ignoreReply(const Json &)
{
    return true;
}

QCoro::Task<MessageCenterSummary> getSummary(std::shared_ptr<NetworkClient> client)
{
    co_return co_await client->get(QStringLiteral("/message-center/summary"),
                                   &MessageCenterSummary::fromJson);
}

QCoro::Task<NotificationPage> getNotifications(std::shared_ptr<NetworkClient> client,
                                               std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = notificationQuery();
    addCursor(args.queryParameters, cursor);
    co_return co_await client->get(QStringLiteral("/me/notifications"), &NotificationPage::fromJson,
                                   std::move(args));
}

QCoro::Task<NotificationItem> getNotification(std::shared_ptr<NetworkClient> client, qint64 id)
{
    RequestArgs args;
    args.queryParameters = notificationQuery();
    co_return co_await client->get(QStringLiteral("/me/notifications/%1").arg(id),
                                   &NotificationItem::fromJson, std::move(args));
}

QCoro::Task<ReadStateResult> patchReadState(std::shared_ptr<NetworkClient> client,
                                            nlohmann::ordered_json body)
{
    co_return co_await client->patch(QStringLiteral("/me/notifications/read-state"),
                                     RequestBody(std::move(body)), &ReadStateResult::fromJson);
}

QCoro::Task<CursorPage<AnnouncementSummary>> getAnnouncements(std::shared_ptr<NetworkClient> client,
                                                              std::optional<QString> cursor)
{
    RequestArgs args;
    // Without a cursor this empty object is the whole query.
    args.queryParameters = nlohmann::json::object();
    addCursor(args.queryParameters, cursor);
    co_return co_await client->get(QStringLiteral("/announcements"), &announcementPage,
                                   std::move(args));
}

QCoro::Task<AnnouncementDetail> getAnnouncement(std::shared_ptr<NetworkClient> client, qint64 id)
{
    co_return co_await client->get(QStringLiteral("/announcements/%1").arg(id),
                                   &AnnouncementDetail::fromJson);
}

QCoro::Task<> putAnnouncementRead(std::shared_ptr<NetworkClient> client, qint64 id)
{
    co_await client->put(QStringLiteral("/announcements/%1/read").arg(id), &ignoreReply);
}

// The parts of the session a repository is made for.
std::pair<std::optional<QString>, qint64> accountOf(const SessionState &session)
{
    // The same user with generation 3 and then 4 gives two different pairs, so a change of
    // generation counts even when the user id stays.
    return {session.userId, session.generation};
}

} // namespace

NetworkNotificationRepository::NetworkNotificationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MessageCenterSummary> NetworkNotificationRepository::fetchMessageCenterSummary()
{
    return getSummary(m_client);
}

QCoro::Task<NotificationPage>
NetworkNotificationRepository::fetchNotifications(std::optional<QString> cursor)
{
    return getNotifications(m_client, std::move(cursor));
}

QCoro::Task<NotificationItem> NetworkNotificationRepository::fetchNotification(qint64 id)
{
    return getNotification(m_client, id);
}

QCoro::Task<ReadStateResult>
NetworkNotificationRepository::markNotificationsRead(ReadStateChange change)
{
    // The body is built here, before the coroutine starts, so `change` need not outlive this call.
    return patchReadState(m_client, readStateBody(change));
}

QCoro::Task<CursorPage<AnnouncementSummary>>
NetworkNotificationRepository::fetchAnnouncements(std::optional<QString> cursor)
{
    return getAnnouncements(m_client, std::move(cursor));
}

QCoro::Task<AnnouncementDetail> NetworkNotificationRepository::fetchAnnouncement(qint64 id)
{
    return getAnnouncement(m_client, id);
}

QCoro::Task<> NetworkNotificationRepository::markAnnouncementRead(qint64 id)
{
    return putAnnouncementRead(m_client, id);
}

// Sends only the parts that are set: ids 5 and 8 with nothing else give
// {"notification_ids":[5,8]}. The parts do not exclude each other, and with none set the body is
// {}.
nlohmann::ordered_json NetworkNotificationRepository::readStateBody(const ReadStateChange &change)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (!change.notificationIds.isEmpty()) {
        nlohmann::ordered_json ids = nlohmann::ordered_json::array();
        for (const qint64 id : change.notificationIds)
            ids.push_back(id);
        body["notification_ids"] = std::move(ids);
    }
    if (change.all)
        body["all"] = true;
    // Unlike in addCursor, a cursor that is present but empty is still sent.
    if (change.readThroughCursor)
        body["read_through_cursor"] = change.readThroughCursor->toStdString();
    return body;
}

std::shared_ptr<NotificationRepository> makeNotificationRepository(Ref &ref)
{
    // The value is unused; the call makes the repository depend on the account pair and not on the
    // whole session state.
    ref.watch(sessionStoreProvider.select(accountOf));
    return std::make_shared<NetworkNotificationRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
