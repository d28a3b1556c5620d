/*
 * Starts the app-wide services by listening to their providers in one container and returns the
 * subscriptions that hold them. The calls run from top to bottom, so the order of the lines is the
 * order in which the services are listened to. The caller must keep the returned vector: once it
 * is destroyed, nothing here holds the services any longer.
 */
#include "app_wide_services.h"

#include "app/api/chat_group/group_summary_cache.h"
#include "app/api/friend/friend_list_cache_store.h"
#include "app/api/home/home_content_cache_store.h"
#include "app/managers/ov_user_cache_lifecycle.h"
#include "app/services/capture/group_capture_coordinator.h"
#include "app/services/desktop/desktop_notification_coordinator.h"
#include "app/services/im/guards/c2c_guard_lifecycle.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/im/im_notification_preference_sync.h"
#include "app/services/legal/legal_consent_retry.h"
#include "app/services/message_sound/im_message_sound_coordinator.h"
#include "app/services/push/tim_push_bootstrap.h"
#include "app/services/shell/message_center_foreground_refresh.h"
#include "app/viewmodels/auth/ov_user_session_bootstrap.h"
#include "app/viewmodels/social_push/desktop_social_notification_sync_provider.h"
#include "app_link_wiring.h"

namespace orvat {

std::vector<ProviderSubscription> listenAppWideServices(ProviderContainer &container)
{
    std::vector<ProviderSubscription> held;
    // The parameter is generic because the providers carry different value types. The callback is
    // empty on purpose: the subscription is wanted for keeping the provider in use, not for its
    // changes.
    const auto keep = [&](const auto &service) {
        held.push_back(container.listen(service, [](const auto &...) {}));
    };
    keep(legalConsentRetryProvider);
    keep(friendListCacheLifecycleProvider);
    keep(homeContentCacheLifecycleProvider);
    keep(groupSummaryCacheLifecycleProvider);
    keep(ovUserCacheLifecycleProvider);
    keep(ovUserSessionBootstrapProvider);
    keep(imConnectionStateProvider);
    keep(imNotificationPreferenceSynchronizerProvider);
    keep(c2cGuardLifecycleProvider);
    keep(desktopNotificationCoordinatorProvider);
    keep(desktopSocialNotificationSyncProvider);
    keep(imMessageSoundCoordinatorProvider);
    keep(timPushBootstrapProvider);
    keep(messageCenterForegroundRefreshProvider);
    keep(groupCaptureCoordinatorProvider);
    keep(appLinkReceiverProvider);
    return held;
}

} // namespace orvat
