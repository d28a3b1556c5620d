/*
 * Registers what has to be cleared or rebuilt for the like switch when an account ends: its cached
 * value, its repository and its view model.
 */
#include "notification_settings_account_state.h"

#include "app/api/notification/notification_preferences_repository.h"
#include "app/session/account_state_registry.h"
#include "app/stores/notification_settings/notification_preferences_cache_store.h"
#include "notification_preferences_view_model.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md).
constexpr int kLikeCacheRank = 500;
constexpr int kLikeClientRank = 1400;
constexpr int kLikeHolderRank = 1500;

// Works on the account id it is handed rather than the current session's, which may differ by
// then.
QCoro::Task<> clearLikeCache(Ref ref, qint64 accountId)
{
    const std::shared_ptr<NotificationPreferencesCacheStore> cache =
        ref.read(notificationPreferencesCacheStoreProvider);
    co_await cache->clearAccount(accountId);
}

} // namespace

void registerNotificationSettingsAccountState(AccountStateRegistry &registry)
{
    registry.addNumberCacheClearing(kLikeCacheRank, clearLikeCache);
    registry.addInvalidation(kLikeClientRank, notificationPreferencesRepositoryProvider);
    // Needed besides the repository's entry: the view model reads the repository without watching
    // it, so rebuilding the one does not rebuild the other.
    registry.addInvalidation(kLikeHolderRank, notificationPreferencesViewModelProvider);
}

} // namespace orvat
