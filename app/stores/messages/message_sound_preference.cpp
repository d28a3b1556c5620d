#include "message_sound_preference.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/routing/route_location.h"

namespace orvat {

namespace {

QString userIdOf(const SessionIdentity &identity)
{
    return identity.userId.value_or(QString()).trimmed();
}

} // namespace

SharedPreferencesMessageSoundPreferencePersistence::
    SharedPreferencesMessageSoundPreferencePersistence(Preferences preferences)
    : m_preferences(std::move(preferences))
{}

QString SharedPreferencesMessageSoundPreferencePersistence::key(const QString &userId)
{
    return QStringLiteral("orvat_message_sound_v1_") + RouteLocation::encodeComponent(userId);
}

QCoro::Task<std::optional<bool>>
SharedPreferencesMessageSoundPreferencePersistence::read(QString userId)
{
    const std::optional<bool> stored = m_preferences.getBool(key(userId));
    co_return stored;
}

QCoro::Task<> SharedPreferencesMessageSoundPreferencePersistence::write(QString userId,
                                                                        bool enabled)
{
    return store(m_preferences, key(userId), enabled);
}

QCoro::Task<> SharedPreferencesMessageSoundPreferencePersistence::store(Preferences preferences,
                                                                        QString key, bool enabled)
{
    const bool stored = co_await preferences.setBool(key, enabled);
    if (!stored)
        throw MessageSoundPreferenceError(QStringLiteral("新消息提示音设置保存失败"));
}

std::shared_ptr<MessageSoundPreferencePersistence> makeMessageSoundPreferencePersistence(Ref &ref)
{
    return std::make_shared<SharedPreferencesMessageSoundPreferencePersistence>(
        ref.watch(preferencesProvider));
}

QCoro::Task<bool> MessageSoundPreferenceController::build()
{
    const SessionIdentity identity = ref().watch(sessionIdentityProvider);
    const std::shared_ptr<MessageSoundPreferencePersistence> persistence =
        ref().watch(messageSoundPreferencePersistenceProvider);
    m_identity = identity;
    m_persistence = persistence;
    const int generation = m_generation;
    const std::weak_ptr<MessageSoundPreferenceController> owner =
        std::static_pointer_cast<MessageSoundPreferenceController>(shared_from_this());
    // Saves started for this build must not land in the next one.
    ref().onDispose([owner, generation] {
        if (const auto self = owner.lock(); self && self->m_generation == generation)
            ++self->m_generation;
    });
    const QString userId = userIdOf(identity);
    if (userId.isEmpty())
        co_return true;
    auto start = [persistence, userId] { return load(persistence, userId); };
    QCoro::Task<bool> reading = m_queue.enqueue(std::move(start));
    const bool enabled = co_await std::move(reading);
    co_return enabled;
}

QCoro::Task<> MessageSoundPreferenceController::setEnabled(bool enabled)
{
    if (isDisposed())
        co_return;
    const AsyncValue<bool> before = state();
    if (before.isLoading() || (before.hasValue() && before.value() == enabled))
        co_return;
    const SessionIdentity identity = ref().read(sessionIdentityProvider);
    const QString userId = userIdOf(identity);
    if (userId.isEmpty())
        throw MessageSoundPreferenceError(QStringLiteral("当前账号未登录"));

    const auto alive = lifetime();
    const int generation = m_generation;
    const std::shared_ptr<MessageSoundPreferencePersistence> persistence = m_persistence;
    const std::weak_ptr<MessageSoundPreferenceController> owner =
        std::static_pointer_cast<MessageSoundPreferenceController>(shared_from_this());
    setState(AsyncValue<bool>::data(enabled).reloading());
    auto start = [persistence, userId, enabled, owner, generation, identity] {
        return save(persistence, userId, enabled, owner, generation, identity);
    };
    try {
        QCoro::Task<> saving = m_queue.enqueue(std::move(start));
        co_await std::move(saving);
    } catch (...) {
        if (alive && isCurrent(generation, identity))
            setState(before);
        throw;
    }
    if (alive && isCurrent(generation, identity))
        setValue(enabled);
}

bool MessageSoundPreferenceController::isCurrent(int generation,
                                                 const SessionIdentity &identity) const
{
    return !isDisposed() && m_generation == generation && m_identity == identity &&
           ref().read(sessionIdentityProvider) == identity;
}

QCoro::Task<bool> MessageSoundPreferenceController::load(
    std::shared_ptr<MessageSoundPreferencePersistence> persistence, QString userId)
{
    const std::optional<bool> stored = co_await persistence->read(userId);
    co_return stored.value_or(true);
}

QCoro::Task<> MessageSoundPreferenceController::save(
    std::shared_ptr<MessageSoundPreferencePersistence> persistence, QString userId, bool enabled,
    std::weak_ptr<MessageSoundPreferenceController> owner, int generation, SessionIdentity identity)
{
    const auto self = owner.lock();
    if (!self || !self->isCurrent(generation, identity))
        co_return;
    co_await persistence->write(userId, enabled);
}

} // namespace orvat
