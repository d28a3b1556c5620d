/*
 * Handles the like switch alone: it picks that one entry out of the full preferences reply and
 * changes it through its own path. Reading is strict about the entry being there and throws when
 * it is not, while a write's reply is decoded as the single entry itself, without a search. The
 * version obtained by a read is what a later write sends in If-Match.
 */
#include "network_notification_preferences_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

namespace orvat {

// The decoder searches by this key. The path in put spells the same text out on its own, so the
// two must change together.
const QString &NotificationPreferencesRepository::interactionLikeKey()
{
    static const QString key = QStringLiteral("interaction_like");
    return key;
}

// Used two ways: on the entry decodeInteractionLike found, and directly on the reply of put, where
// the key is not compared again.
NotificationPreferencesRepository::NotificationPreference
NotificationPreferencesRepository::NotificationPreference::fromJson(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    NotificationPreference preference;
    preference.key = feedjson::readText(feedjson::member(object, "key"));
    preference.enabled = feedjson::readBool(feedjson::member(object, "enabled"));
    preference.available = feedjson::readBool(feedjson::member(object, "available"));
    preference.version = feedjson::readInt(feedjson::member(object, "version"));
    return preference;
}

NetworkNotificationPreferencesRepository::NetworkNotificationPreferencesRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

NotificationPreferencesRepository::NotificationPreference
NetworkNotificationPreferencesRepository::decodeInteractionLike(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    const auto list = object.find("preferences");
    // Covers an absent list as well as a value of another type; an empty list gets past this and
    // fails at the end of the search.
    if (list == object.end() || !list->is_array())
        throw FormatException(QStringLiteral("preferences must be a list"));
    for (const nlohmann::json &entry : *list) {
        if (!entry.is_object())
            continue;
        const auto key = entry.find("key");
        // The type is tested before get, which would throw the JSON library's own type error on a
        // number or null. The first match wins and later entries are not looked at.
        if (key != entry.end() && key->is_string() &&
            QString::fromStdString(key->get<std::string>()) == interactionLikeKey())
            return NotificationPreference::fromJson(entry);
    }
    throw FormatException(QStringLiteral("interaction_like preference is missing"));
}

QCoro::Task<NotificationPreferencesRepository::NotificationPreference>
NetworkNotificationPreferencesRepository::fetchInteractionLike()
{
    return get(m_client);
}

QCoro::Task<NotificationPreferencesRepository::NotificationPreference>
NetworkNotificationPreferencesRepository::updateInteractionLike(bool enabled, qint64 version)
{
    return put(m_client, enabled, version);
}

// Takes the client by value so that the coroutine frame keeps it alive across the await.
QCoro::Task<NotificationPreferencesRepository::NotificationPreference>
NetworkNotificationPreferencesRepository::get(std::shared_ptr<NetworkClient> client)
{
    co_return co_await client->get(QStringLiteral("/me/notification-preferences"),
                                   &decodeInteractionLike);
}

QCoro::Task<NotificationPreferencesRepository::NotificationPreference>
NetworkNotificationPreferencesRepository::put(std::shared_ptr<NetworkClient> client, bool enabled,
                                              qint64 version)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["enabled"] = enabled;
    RequestArgs args;
    args.data = std::move(body);
    // The like switch alone takes the bare number.
    args.options.headers.set("If-Match", QByteArray::number(version));
    co_return co_await client->put(QStringLiteral("/me/notification-preferences/interaction_like"),
                                   &NotificationPreference::fromJson, std::move(args));
}

std::shared_ptr<NotificationPreferencesRepository> makeNotificationPreferencesRepository(Ref &ref)
{
    return std::make_shared<NetworkNotificationPreferencesRepository>(
        ref.watch(networkClientProvider));
}

} // namespace orvat
