/*
 * Keeps one JSON entry per account in the device preferences and checks on reading that the entry
 * names the account it was asked for. The public methods pass their arguments to static
 * coroutines, each of which opens the preferences before touching a key. What store writes is what
 * decodeEntry expects, so the field names in the two must change together.
 */
#include "notification_preferences_cache_store.h"

#include "app/core/platform/platform_providers.h"
#include "app/models/feed/feed_json_readers.h"

#include <stdexcept>

namespace orvat {

namespace {

// Gives a string's contents without quotes and any other value's JSON text, so an owner stored as
// 42 or as "42" compares equal to account 42.
QString textForm(const nlohmann::json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// The entry of `accountId`, or an exception that has it deleted.
NotificationPreferencesCacheStore::LikePreference decodeEntry(const QString &text,
                                                              qint64 accountId)
{
    // Malformed text throws here and is handled by load in the same way as an entry with the wrong
    // owner.
    const nlohmann::json entry = nlohmann::json::parse(text.toStdString());
    // Only an object can be searched for a key, so any other value takes end() and is rejected by
    // the check below.
    const auto owner = entry.is_object() ? entry.find("account_id") : entry.end();
    if (!entry.is_object() || owner == entry.end() ||
        textForm(*owner) != QString::number(accountId))
        throw std::runtime_error("notification preference cache mismatch");
    NotificationPreferencesCacheStore::LikePreference preference;
    // An exception from one of these readers also makes load delete the entry.
    preference.key = feedjson::readText(feedjson::member(entry, "key"));
    preference.enabled = feedjson::readBool(feedjson::member(entry, "enabled"));
    preference.available = feedjson::readBool(feedjson::member(entry, "available"));
    preference.version = feedjson::readInt(feedjson::member(entry, "version"));
    return preference;
}

} // namespace

SharedPreferencesNotificationPreferencesCacheStore::
    SharedPreferencesNotificationPreferencesCacheStore(Preferences preferences)
    : m_preferences(std::move(preferences))
{}

// Account 42 gives "orvat_notification_preferences_v1_42".
QString SharedPreferencesNotificationPreferencesCacheStore::key(qint64 accountId)
{
    return QStringLiteral("orvat_notification_preferences_v1_") + QString::number(accountId);
}

QCoro::Task<std::optional<NotificationPreferencesCacheStore::LikePreference>>
SharedPreferencesNotificationPreferencesCacheStore::read(qint64 accountId)
{
    // The coroutine gets its own copy of the preferences and is static, so it uses no member of
    // this object after it suspends.
    return load(m_preferences, accountId);
}

QCoro::Task<> SharedPreferencesNotificationPreferencesCacheStore::write(qint64 accountId,
                                                                        LikePreference preference)
{
    return store(m_preferences, accountId, std::move(preference));
}

QCoro::Task<> SharedPreferencesNotificationPreferencesCacheStore::clearAccount(qint64 accountId)
{
    return drop(m_preferences, accountId);
}

QCoro::Task<std::optional<NotificationPreferencesCacheStore::LikePreference>>
SharedPreferencesNotificationPreferencesCacheStore::load(Preferences preferences,
                                                         qint64 accountId)
{
    co_await preferences.open();
    const QString entryKey = key(accountId);
    const std::optional<QString> text = preferences.getString(entryKey);
    // Empty text counts as absent and is left in place; only text that fails to decode is removed.
    if (!text || text->isEmpty())
        co_return std::nullopt;
    // C++ forbids co_await inside a catch handler, so the failure is carried out in this flag and
    // the removal is awaited after the handler.
    bool unreadable = false;
    std::optional<LikePreference> preference;
    try {
        preference = decodeEntry(*text, accountId);
    } catch (...) {
        unreadable = true;
    }
    if (unreadable) {
        // A foreign or broken entry never comes back.
        co_await preferences.remove(entryKey);
        co_return std::nullopt;
    }
    co_return preference;
}

QCoro::Task<> SharedPreferencesNotificationPreferencesCacheStore::store(Preferences preferences,
                                                                        qint64 accountId,
                                                                        LikePreference preference)
{
    co_await preferences.open();
    // The ordered type writes the fields in the order they are assigned, with account_id first.
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    // decodeEntry compares this field with the requested account; without it the entry would be
    // deleted on the next read.
    entry["account_id"] = accountId;
    entry["key"] = preference.key.toStdString();
    entry["enabled"] = preference.enabled;
    entry["available"] = preference.available;
    entry["version"] = preference.version;
    const QString entryKey = key(accountId);
    const QString text = QString::fromStdString(entry.dump());
    co_await preferences.setString(entryKey, text);
}

QCoro::Task<> SharedPreferencesNotificationPreferencesCacheStore::drop(Preferences preferences,
                                                                       qint64 accountId)
{
    // Removal needs open preferences too, so clearing an account works even when nothing was read
    // or written before.
    co_await preferences.open();
    const QString entryKey = key(accountId);
    co_await preferences.remove(entryKey);
}

std::shared_ptr<NotificationPreferencesCacheStore> makeNotificationPreferencesCacheStore(Ref &ref)
{
    return std::make_shared<SharedPreferencesNotificationPreferencesCacheStore>(
        ref.watch(preferencesProvider));
}

} // namespace orvat
