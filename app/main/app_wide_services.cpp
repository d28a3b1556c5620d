#include "app_wide_services.h"

#include "app/managers/ov_user_cache_lifecycle.h"
#include "app/services/desktop/desktop_notification_coordinator.h"
#include "app/services/im/guards/c2c_guard_lifecycle.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/im/im_notification_preference_sync.h"
#include "app/services/legal/legal_consent_retry.h"
#include "app/services/message_sound/im_message_sound_coordinator.h"
#include "app/viewmodels/auth/ov_user_session_bootstrap.h"
#include "framework/widgets/provider_watcher.h"

namespace orvat {

void watchAppWideServices(ProviderWatcher &watcher)
{
    watcher.watch(legalConsentRetryProvider);
    // watcher.watch(friendListCacheLifecycleProvider);         // friends and contacts
    // watcher.watch(homeContentCacheLifecycleProvider);        // home and creators
    // watcher.watch(groupSummaryCacheLifecycleProvider);       // groups
    watcher.watch(ovUserCacheLifecycleProvider);
    watcher.watch(ovUserSessionBootstrapProvider);
    watcher.watch(imConnectionStateProvider);
    watcher.watch(imNotificationPreferenceSynchronizerProvider);
    watcher.watch(c2cGuardLifecycleProvider);
    watcher.watch(desktopNotificationCoordinatorProvider);
    // watcher.watch(desktopSocialNotificationSyncProvider);    // message centre
    watcher.watch(imMessageSoundCoordinatorProvider);
    // watcher.watch(timPushBootstrapProvider);                 // notification centre and push
    // watcher.watch(messageCenterForegroundRefreshProvider);   // message centre
    // watcher.watch(groupCaptureCoordinatorProvider);          // chat page
}

} // namespace orvat
