/*
 * Reads the account's notification switches as a map by key and changes one switch at a time.
 * Replies are decoded leniently field by field, but a reply without a preferences list is an
 * error. The fixed key list governs both directions: entries outside it are dropped on reading and
 * refused on writing. A write carries a version in If-Match, so callers keep the one from an
 * earlier read and pass it back.
 */
#include "network_notification_preference_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"
#include "app/utils/argument_error.h"

namespace orvat {

namespace {

// True only for the boolean true or the number 1.
bool strictFlag(const nlohmann::json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<qint64>() == 1;
    if (value.is_number_float())
        return value.get<double>() == 1.0;
    // Text such as "true" or "1" lands here and counts as off.
    return false;
}

// Turns a value of whatever type into text: null gives an empty string, other non-strings give
// their JSON form, so 12 becomes "12".
QString textForm(const nlohmann::json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

} // namespace

// Membership here decides what decodePreferences keeps and what updatePreference accepts, so a new
// switch has to be added here to be seen at all. interaction_like is absent, and so is dropped
// from the map.
const QStringList &NotificationPreferenceRepository::supportedKeys()
{
    static const QStringList keys{
        QStringLiteral("interaction_comment"), QStringLiteral("interaction_new_follower"),
        QStringLiteral("community_update"),    QStringLiteral("moderation_result"),
        QStringLiteral("activity_reminder"),
    };
    return keys;
}

bool NotificationPreferenceRepository::isSupported(const QString &key)
{
    return supportedKeys().contains(key);
}

NotificationPreferenceRepository::NotificationPreference
NotificationPreferenceRepository::NotificationPreference::fromJson(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    NotificationPreference preference;
    if (const auto key = object.find("key"); key != object.end())
        preference.key = textForm(*key);
    if (const auto enabled = object.find("enabled"); enabled != object.end())
        preference.enabled = strictFlag(*enabled);
    // A version that tryInteger cannot read becomes 0, and a later put would then send "0".
    if (const auto version = object.find("version"); version != object.end())
        preference.version = ApiDecoders::tryInteger(*version).value_or(0);
    if (const auto available = object.find("available"); available != object.end())
        preference.available = strictFlag(*available);
    if (const auto since = object.find("enabled_since"); since != object.end()) {
        const QString text = textForm(*since);
        // The form with milliseconds is tried first, then plain ISO. When neither parses, as with
        // null or a bare word, the field keeps its default and the rest of the entry is still
        // used.
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(text, Qt::ISODate);
        if (parsed.isValid())
            preference.enabledSince = parsed;
    }
    return preference;
}

NetworkNotificationPreferenceRepository::NetworkNotificationPreferenceRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

NotificationPreferenceRepository::PreferenceMap
NetworkNotificationPreferenceRepository::decodePreferences(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    const auto list = object.find("preferences");
    // An empty list passes and yields an empty map; only a missing or non-array one throws.
    if (list == object.end() || !list->is_array())
        throw FormatException(QStringLiteral("通知偏好列表格式无效"));
    PreferenceMap preferences;
    for (const nlohmann::json &entry : *list) {
        // One malformed entry is skipped and does not cost the caller the rest of the list.
        if (!entry.is_object())
            continue;
        NotificationPreference preference = NotificationPreference::fromJson(entry);
        if (isSupported(preference.key))
            preferences.insert(preference.key, std::move(preference));
    }
    return preferences;
}

QCoro::Task<NotificationPreferenceRepository::PreferenceMap>
NetworkNotificationPreferenceRepository::fetchPreferences(
    std::optional<CancellationToken> cancelToken)
{
    return get(m_client, std::move(cancelToken));
}

// Not a coroutine, so an unsupported key throws at the call itself, before there is a task to
// await.
QCoro::Task<NotificationPreferenceRepository::NotificationPreference>
NetworkNotificationPreferenceRepository::updatePreference(
    QString key, bool enabled, qint64 version, std::optional<CancellationToken> cancelToken)
{
    // Refused here, so an unknown key never reaches the path.
    if (!isSupported(key))
        throw ArgumentError(key, QStringLiteral("key"), QStringLiteral("不支持的通知偏好"));
    return put(m_client, std::move(key), enabled, version, std::move(cancelToken));
}

QCoro::Task<NotificationPreferenceRepository::PreferenceMap>
NetworkNotificationPreferenceRepository::get(std::shared_ptr<NetworkClient> client,
                                             std::optional<CancellationToken> cancelToken)
{
    RequestArgs args;
    args.cancelToken = std::move(cancelToken);
    co_return co_await client->get(QStringLiteral("/me/notification-preferences"),
                                   &decodePreferences, std::move(args));
}

QCoro::Task<NotificationPreferenceRepository::NotificationPreference>
NetworkNotificationPreferenceRepository::put(std::shared_ptr<NetworkClient> client, QString key,
                                             bool enabled, qint64 version,
                                             std::optional<CancellationToken> cancelToken)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["enabled"] = enabled;
    RequestArgs args;
    args.data = std::move(body);
    args.cancelToken = std::move(cancelToken);
    // Version 7 is sent as "7" with the quotes, the form HTTP gives entity tags.
    args.options.headers.set("If-Match", '"' + QByteArray::number(version) + '"');
    const QString path = QStringLiteral("/me/notification-preferences/") + key;
    co_return co_await client->put(path, &NotificationPreference::fromJson, std::move(args));
}

std::shared_ptr<NotificationPreferenceRepository> makeNotificationPreferenceRepository(Ref &ref)
{
    // The value is not used; the call ties the repository to the session identity.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkNotificationPreferenceRepository>(
        ref.watch(networkClientProvider));
}

} // namespace orvat
