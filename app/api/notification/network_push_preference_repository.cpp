/*
 * Reads and writes the user's push preferences at one REST path and decodes both answers with
 * PushPreference::fromJson. A write first turns the update into an ordered JSON body, which may
 * throw, then sends it with the expected version in an If-Match header. The public methods are
 * plain functions that hand a copy of the client to static coroutines, so a pending request does
 * not depend on the repository staying alive.
 */
#include "network_push_preference_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"
#include "app/utils/argument_error.h"

namespace orvat {

nlohmann::ordered_json PushPreferenceUpdate::body() const
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["quiet_mode"] = pushQuietModeApiValue(quietMode).toStdString();
    if (quietMode == PushQuietMode::scheduled) {
        // Both minutes are checked before they are dereferenced below. In any other quiet mode,
        // minutes that happen to be set are left out of the body.
        if (!quietStartMinute || !quietEndMinute)
            throw ArgumentError(QString(), QStringLiteral("quietStartMinute"),
                                QStringLiteral("自定义时段需要开始和结束时间"));
        body["quiet_start"] = PushPreference::formatMinute(*quietStartMinute).toStdString();
        body["quiet_end"] = PushPreference::formatMinute(*quietEndMinute).toStdString();
    }
    body["group_message_notifications_enabled"] = groupMessageNotificationsEnabled;
    body["timezone"] = "Asia/Shanghai";
    // This tests presence, not value: a switch set to false is sent as false, while an absent one
    // leaves its key out.
    if (announcementActivityPushEnabled)
        body["announcement_activity_push_enabled"] = *announcementActivityPushEnabled;
    if (accountSecurityPushEnabled)
        body["account_security_push_enabled"] = *accountSecurityPushEnabled;
    if (friendRequestNotificationsEnabled)
        body["friend_request_notifications_enabled"] = *friendRequestNotificationsEnabled;
    if (groupAffairsNotificationsEnabled)
        body["group_affairs_notifications_enabled"] = *groupAffairsNotificationsEnabled;
    return body;
}

NetworkPushPreferenceRepository::NetworkPushPreferenceRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<PushPreference>
NetworkPushPreferenceRepository::fetch(std::optional<CancellationToken> cancelToken)
{
    return request(m_client, std::move(cancelToken));
}

// Not a coroutine, so an ArgumentError from body() is thrown by the call itself and not stored in
// the returned task.
QCoro::Task<PushPreference>
NetworkPushPreferenceRepository::update(PushPreferenceUpdate update,
                                        std::optional<CancellationToken> cancelToken)
{
    // Built before any request, so a bad update never leaves.
    nlohmann::ordered_json body = update.body();
    return send(m_client, std::move(body), update.expectedVersion, std::move(cancelToken));
}

QCoro::Task<PushPreference>
NetworkPushPreferenceRepository::request(std::shared_ptr<NetworkClient> client,
                                         std::optional<CancellationToken> cancelToken)
{
    RequestArgs args;
    args.cancelToken = std::move(cancelToken);
    co_return co_await client->get(QStringLiteral("/me/push-preferences"),
                                   &PushPreference::fromJson, std::move(args));
}

QCoro::Task<PushPreference>
NetworkPushPreferenceRepository::send(std::shared_ptr<NetworkClient> client,
                                      nlohmann::ordered_json body, qint64 version,
                                      std::optional<CancellationToken> cancelToken)
{
    RequestArgs args;
    args.data = std::move(body);
    args.cancelToken = std::move(cancelToken);
    // The double quotes are part of the header value: version 7 goes out as "7", the form HTTP
    // gives an entity tag.
    args.options.headers.set("If-Match", '"' + QByteArray::number(version) + '"');
    co_return co_await client->put(QStringLiteral("/me/push-preferences"),
                                   &PushPreference::fromJson, std::move(args));
}

std::shared_ptr<PushPreferenceRepository> makePushPreferenceRepository(Ref &ref)
{
    // The value is not used; watching it rebuilds the repository when the session identity
    // changes.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkPushPreferenceRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
