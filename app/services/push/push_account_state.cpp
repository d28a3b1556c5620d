/*
 * Hooks the push clean-ups into the account registry. Each step looks up its cleaner when it runs,
 * not when it is registered.
 */
#include "push_account_state.h"

#include "app/session/account_state_registry.h"
#include "notification_cleanup.h"
#include "tim_push_cleanup.h"

namespace orvat {

namespace {

QCoro::Task<> cleanPushRegistration(Ref ref)
{
    // The local shared_ptr keeps the cleaner alive across the await, even if the provider lets go
    // of it.
    const std::shared_ptr<TimPushCleanup> cleanup = ref.read(timPushCleanupProvider);
    co_await cleanup->clean();
}

QCoro::Task<> cleanDeliveredNotifications(Ref ref)
{
    const std::shared_ptr<NotificationCleanup> cleanup = ref.read(notificationCleanupProvider);
    co_await cleanup->clean();
}

} // namespace

void registerPushAccountState(AccountStateRegistry &registry)
{
    registry.addPushCleanup(100, cleanPushRegistration);
    registry.addNotificationCleanup(100, cleanDeliveredNotifications);
}

} // namespace orvat
