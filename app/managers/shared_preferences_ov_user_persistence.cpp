/*
 * Stores each user as JSON text under a key of its own, together with the time of saving. Saving
 * and removing report a refused write as an exception. Loading is forgiving: a copy that is too
 * old, malformed or of another user is logged, deleted and reported as absent, so the caller sees
 * the same result as for a user never stored.
 */
#include "shared_preferences_ov_user_persistence.h"

#include "app/core/errors/format_exception.h"
#include "framework/json/json.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

namespace {
const QString kLogTag = QStringLiteral("orvat.user_cache");
// Written by save and read by decodeStoredCopy. Under another name, existing copies would seem to
// have no save time and be dropped.
constexpr char kSavedAtKey[] = "cache_saved_at";

// The user in a stored copy, or a FormatException / JsonTypeError saying why
// the copy is of no use.
OVUser decodeStoredCopy(const QString &text, const QString &userId, const QDateTime &now)
{
    const std::optional<Json> parsed = tryParseJson(text.toUtf8());
    if (!parsed || !parsed->is_object())
        throw FormatException(QStringLiteral("OVUser 必须是对象"));

    std::optional<QDateTime> savedAt;
    const auto savedAtValue = parsed->find(kSavedAtKey);
    if (savedAtValue != parsed->end() && savedAtValue->is_string())
        savedAt = IsoDateTime::parse(toQString(savedAtValue->get_ref<const std::string &>()),
                                     ZonelessTime::Utc);
    // A missing save time gives -1 and is refused below like an expired one. So is a time in the
    // future: saved at 10:00:00 and read at 09:59:59 gives -1000.
    const qint64 ageMillis = savedAt ? savedAt->msecsTo(now) : -1;
    const qint64 maxAgeMillis = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    SharedPreferencesOVUserPersistence::kMaxAge)
                                    .count();
    // The accepted range starts at 0 and ends just before the maximum age; a copy of exactly that
    // age is refused.
    if (ageMillis < 0 || ageMillis >= maxAgeMillis)
        throw FormatException(QStringLiteral("OVUser 缓存已过期"));

    OVUser user = OVUser::fromJson(*parsed);
    // The text must belong to the user whose key it was found under, or one account would be shown
    // another's profile.
    if (user.id() != userId)
        throw FormatException(QStringLiteral("用户缓存命名空间不一致"));
    return user;
}
} // namespace

SharedPreferencesOVUserPersistence::SharedPreferencesOVUserPersistence(Preferences preferences,
                                                                       std::shared_ptr<Clock> clock,
                                                                       Logger logger)
    : m_preferences(std::move(preferences))
    , m_clock(std::move(clock))
    , m_logger(std::move(logger))
{}

// For the id "u1" the key is "orvat_ov_user_v1_u1". Saving, loading and removing all build it
// here, so they meet at the same entry.
QString SharedPreferencesOVUserPersistence::storageKey(const QString &userId)
{
    return QStringLiteral("orvat_ov_user_v1_") + userId;
}

QCoro::Task<> SharedPreferencesOVUserPersistence::save(OVUser user)
{
    OrderedJson json = user.toJson();
    // The save time sits beside the user's own fields in the same object, so both are written in
    // one step.
    json[kSavedAtKey] = IsoDateTime::formatUtc(m_clock->nowUtc());
    const QString key = storageKey(user.id());
    const QString text = QString::fromUtf8(toJsonBytes(json));
    Preferences preferences = m_preferences;
    if (!co_await preferences.setString(key, text))
        throw OVUserCacheWriteError("the current-user copy could not be saved");
}

QCoro::Task<std::optional<OVUser>> SharedPreferencesOVUserPersistence::load(QString userId)
{
    const QString key = storageKey(userId);
    const std::optional<QString> text = m_preferences.getString(key);
    // An absent or empty entry is simply no copy: nothing is logged or deleted.
    if (!text || text->isEmpty())
        co_return std::nullopt;

    // Carries the reason out of the handlers, because C++ does not allow co_await inside a catch
    // block and the removal below needs it.
    QString rejection;
    try {
        co_return decodeStoredCopy(*text, userId, m_clock->nowUtc());
    } catch (const FormatException &e) {
        rejection = e.message();
    } catch (const JsonTypeError &e) {
        rejection = QString::fromUtf8(e.what());
    }

    // The copy is of no use: forget it, so the next start does not trip on it.
    Preferences preferences = m_preferences;
    // Local copies of the preferences and the logger serve the code after the suspension, which
    // then touches no member.
    const Logger logger = m_logger;
    logger.log(kLogTag, QStringLiteral("stored_copy_dropped reason=%1").arg(rejection));
    // A failed removal is logged and goes no further; the caller still gets an empty result.
    try {
        if (!co_await preferences.remove(key))
            logger.log(kLogTag, QStringLiteral("stored_copy_removal_failed reason=refused"));
    } catch (const std::exception &) {
        // The plug-in's text may carry the key, and with it the user id.
        logger.log(kLogTag, QStringLiteral("stored_copy_removal_failed reason=error"));
    }
    co_return std::nullopt;
}

QCoro::Task<> SharedPreferencesOVUserPersistence::remove(QString userId)
{
    const QString key = storageKey(userId);
    Preferences preferences = m_preferences;
    // Unlike the clean-up in load, a refusal here is thrown, so the caller learns that the copy
    // may still be stored.
    if (!co_await preferences.remove(key))
        throw OVUserCacheWriteError("the current-user copy could not be removed");
}

} // namespace orvat
