/*
 * Stores each user's onboarding draft as JSON text in the preferences, with saves and removals
 * passing through one serial queue. A load waits for that queue to become idle, so it sees the
 * outcome of changes requested before it. Both kinds of refusal, a false result and an exception,
 * reach the caller as one error type with a text for the user.
 */
#include "onboarding_avatar_store.h"

#include "app/api/client/network_client_provider.h"
#include "app/config/app_config.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/onboarding/onboarding_state_error.h"
#include "framework/routing/route_location.h"

namespace orvat {

namespace {

QString saveFailedText()
{
    return QStringLiteral("无法保存头像草稿，请检查设备存储后重试");
}

QString removeFailedText()
{
    return QStringLiteral("无法清理头像草稿");
}

} // namespace

OnboardingAvatarStore::OnboardingAvatarStore(Preferences preferences, QString apiBaseUrl)
    : m_preferences(std::move(preferences))
    , m_apiBaseUrl(std::move(apiBaseUrl))
{}

// The environment and API base are part of the key, so the same user id on another server has a
// separate draft.
QString OnboardingAvatarStore::key(const QString &userId) const
{
    const QString scope =
        AppConfig::environment() + QLatin1Char('|') + m_apiBaseUrl + QLatin1Char('|') + userId;
    return QStringLiteral("onboarding_avatar_v1_") + RouteLocation::encodeComponent(scope);
}

QCoro::Task<std::optional<Json>> OnboardingAvatarStore::load(QString userId)
{
    const QString storedKey = key(userId);
    // The key and the preferences are copied before the wait, so the code after it uses no member
    // of this object.
    const Preferences preferences = m_preferences;
    auto idle = m_writes.whenIdle();
    co_await std::move(idle);
    const auto text = preferences.getString(storedKey);
    if (!text)
        co_return std::nullopt;
    // The value is checked only for being an object; its fields are left to the caller.
    Json value = parseJson(text->toUtf8());
    if (!value.is_object())
        throw JsonFormatError("stored onboarding draft is not an object");
    co_return value;
}

QCoro::Task<> OnboardingAvatarStore::write(Preferences preferences, QString key, QString text)
{
    // Starts as false and changes only when the call returns, so an exception leaves it reporting
    // failure.
    bool stored = false;
    try {
        stored = co_await preferences.setString(key, text);
    } catch (...) {
        // A write that throws is a refused write: the error below says so.
    }
    if (!stored)
        throw OnboardingStateError(saveFailedText());
}

QCoro::Task<> OnboardingAvatarStore::erase(Preferences preferences, QString key)
{
    bool removed = false;
    try {
        removed = co_await preferences.remove(key);
    } catch (...) {
        // A remove that throws is a refused remove: the error below says so.
    }
    if (!removed)
        throw OnboardingStateError(removeFailedText());
}

QCoro::Task<> OnboardingAvatarStore::save(QString userId, OrderedJson draft)
{
    // Encoded now, so a later change of the caller's object cannot reach the write.
    const QString text = QString::fromUtf8(toJsonBytes(draft));
    const QString storedKey = key(userId);
    const Preferences preferences = m_preferences;
    // The queue may start this after earlier writes have finished, so it captures copies and calls
    // a static method rather than holding this object.
    auto start = [preferences, storedKey, text] { return write(preferences, storedKey, text); };
    auto queued = m_writes.enqueue(std::move(start));
    co_await std::move(queued);
}

QCoro::Task<> OnboardingAvatarStore::remove(QString userId)
{
    // Removal shares the queue with save, so a save followed by a remove leaves no draft behind
    // when both succeed.
    const QString storedKey = key(userId);
    const Preferences preferences = m_preferences;
    auto start = [preferences, storedKey] { return erase(preferences, storedKey); };
    auto queued = m_writes.enqueue(std::move(start));
    co_await std::move(queued);
}

std::shared_ptr<OnboardingAvatarStore> makeOnboardingAvatarStore(Ref &ref)
{
    return std::make_shared<OnboardingAvatarStore>(ref.read(preferencesProvider),
                                                   ref.read(apiBaseUrlProvider));
}

} // namespace orvat
