/*
 * Keeps one notification switch in step with a cache and the service. build() returns an empty
 * loading state and queues load(), which shows the cached value, then the fetched one, and writes
 * the latter back to the cache. save() shows the new value before the service has answered and
 * puts the old one back on failure. Both are static coroutines that hold the view model by shared
 * pointer and check after their awaits whether their result may still be shown: load() by
 * generation, save() by account.
 */
#include "notification_preferences_view_model.h"

#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/notification_settings/notification_preferences_cache_store.h"
#include "framework/async/spawn.h"

#include <QTimer>

namespace orvat {

namespace {

// An id that is missing or not a whole number, such as "12a", gives nullopt, and the view model
// then neither loads nor saves.
std::optional<qint64> accountIdOf(const SessionIdentity &identity)
{
    if (!identity.userId)
        return std::nullopt;
    bool ok = false;
    const qint64 id = identity.userId->toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The exception is rethrown to learn its type, so the pointer must not be null. Anything other
// than an ApiException is no conflict.
bool isVersionConflict(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.code() == 40904 || error.statusCode() == 412;
    } catch (...) {
        return false;
    }
}

NotificationPreferencesState shownAs(std::optional<LikeNotificationPreference> preference,
                                     bool loading, bool saving, std::exception_ptr error = {})
{
    NotificationPreferencesState state;
    state.interactionLike = std::move(preference);
    state.isLoading = loading;
    state.isSaving = saving;
    state.error = std::move(error);
    return state;
}

} // namespace

NotificationPreferencesState NotificationPreferencesViewModel::build()
{
    // Watched, so a change of identity runs build() again with the new account.
    const SessionIdentity identity = ref().watch(sessionIdentityProvider);
    m_accountId = accountIdOf(identity);
    // Raised even without an account, so that a load still running for the previous one finds
    // itself outdated.
    const quint64 generation = ++m_loadGeneration;
    if (m_accountId) {
        // After this build has returned its state, never inside it.
        const std::weak_ptr<detail::NotifierBase> weak = weak_from_this();
        const qint64 accountId = *m_accountId;
        const Logger logger = ref().read(loggerProvider);
        QTimer::singleShot(0, [weak, accountId, generation, logger] {
            const auto self =
                std::static_pointer_cast<NotificationPreferencesViewModel>(weak.lock());
            // The view model may have gone, or a refresh() or another build may have raised the
            // generation, before the timer fires; the queued load is then skipped.
            if (self && !self->isDisposed() && self->m_loadGeneration == generation)
                spawn(load(self, accountId, generation),
                      QStringLiteral("notification_preferences.load"), logger);
        });
    }
    return NotificationPreferencesState{};
}

void NotificationPreferencesViewModel::show(NotificationPreferencesState next)
{
    setState(std::move(next));
}

QCoro::Task<> NotificationPreferencesViewModel::refresh()
{
    if (!m_accountId)
        return []() -> QCoro::Task<> { co_return; }();
    // Outdates a load that is already running, so its later answer cannot replace the one asked
    // for here.
    const quint64 generation = ++m_loadGeneration;
    return load(std::static_pointer_cast<NotificationPreferencesViewModel>(shared_from_this()),
                *m_accountId, generation);
}

QCoro::Task<> NotificationPreferencesViewModel::load(
    std::shared_ptr<NotificationPreferencesViewModel> self, qint64 accountId, quint64 generation)
{
    // The shared pointer keeps the object in memory across the awaits but does not stop it from
    // being disposed, hence the separate check before state is touched.
    const auto alive = self->lifetime();
    const std::shared_ptr<NotificationPreferencesCacheStore> cache =
        self->ref().read(notificationPreferencesCacheStoreProvider);
    const std::shared_ptr<NotificationPreferencesRepository> repository =
        self->ref().read(notificationPreferencesRepositoryProvider);
    std::optional<LikeNotificationPreference> cached;
    try {
        cached = co_await cache->read(accountId);
    } catch (...) {
        // An unreadable cache is only a missed head start.
    }
    if (!alive || self->m_loadGeneration != generation)
        co_return;
    // Still marked as loading, because the service's value is yet to come.
    if (cached)
        self->show(shownAs(cached, true, false));

    std::optional<LikeNotificationPreference> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await repository->fetchInteractionLike();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || self->m_loadGeneration != generation)
        co_return;
    // A failed fetch keeps the cached value on show next to the error; without a cached value the
    // error stands alone.
    if (!fetched) {
        self->show(shownAs(cached, false, false, failure));
        co_return;
    }
    // Shown before the cache is written, so a slow or failing write does not hold back the switch.
    self->show(shownAs(fetched, false, false));
    try {
        co_await cache->write(accountId, *fetched);
    } catch (...) {
        // The cached copy only speeds the next open; the switch already shows the answer.
    }
}

QCoro::Task<> NotificationPreferencesViewModel::setInteractionLike(bool enabled)
{
    const NotificationPreferencesState &current = state();
    if (!current.interactionLike || !m_accountId || current.isSaving ||
        current.interactionLike->enabled == enabled)
        return []() -> QCoro::Task<> { co_return; }();
    // The shown preference is passed by value, as save() replaces the state while it still needs
    // the old one.
    return save(std::static_pointer_cast<NotificationPreferencesViewModel>(shared_from_this()),
                *m_accountId, *current.interactionLike, enabled);
}

QCoro::Task<> NotificationPreferencesViewModel::save(
    std::shared_ptr<NotificationPreferencesViewModel> self, qint64 accountId,
    LikeNotificationPreference before, bool enabled)
{
    const auto alive = self->lifetime();
    const std::shared_ptr<NotificationPreferencesCacheStore> cache =
        self->ref().read(notificationPreferencesCacheStoreProvider);
    const std::shared_ptr<NotificationPreferencesRepository> repository =
        self->ref().read(notificationPreferencesRepositoryProvider);
    // The untouched copy in before supplies the version to send and the value to return to.
    LikeNotificationPreference optimistic = before;
    optimistic.enabled = enabled;
    self->show(shownAs(optimistic, true, true));

    std::optional<LikeNotificationPreference> updated;
    std::exception_ptr failure;
    try {
        updated = co_await repository->updateInteractionLike(enabled, before.version);
    } catch (...) {
        failure = std::current_exception();
    }
    // Another account's answer never lands.
    if (!alive || self->m_accountId != accountId)
        co_return;
    if (updated) {
        self->show(shownAs(updated, false, false));
        try {
            co_await cache->write(accountId, *updated);
        } catch (...) {
            // The cached copy only speeds the next open; the switch already shows the answer.
        }
        co_return;
    }
    // The version in before is out of date here, so going back to it would make the next save
    // conflict again. The reload brings the service's value and version, and the conflict is
    // rethrown afterwards so the caller still learns that its change was not made.
    if (isVersionConflict(failure)) {
        const quint64 generation = ++self->m_loadGeneration;
        co_await load(self, accountId, generation);
        std::rethrow_exception(failure);
    }
    // The failure goes two ways: into the state for display and to whoever awaits the task.
    self->show(shownAs(before, false, false, failure));
    std::rethrow_exception(failure);
}

} // namespace orvat
