/*
 * Subscribes to the push client's tap stream and answers each tap with one fixed log line; the
 * payload parameter is unnamed and goes unread. The factory ties the end of the subscription to
 * the provider's disposal.
 */
#include "tim_push_navigation_coordinator.h"

#include "app/core/platform/platform_providers.h"
#include "tim_push_client.h"
#include "tim_push_client_provider.h"

namespace orvat {

TimPushNavigationCoordinator::TimPushNavigationCoordinator(const TimPushClient &client,
                                                           Logger logger)
{
    // What a push carries stays out of the log.
    m_taps = client.notificationTaps().listen([logger](const nlohmann::json &) {
        logger.log(QStringLiteral("push.navigation"),
                   QStringLiteral("tap_ignored reason=unsupported"));
    });
}

void TimPushNavigationCoordinator::dispose()
{
    m_taps.cancel();
}

std::shared_ptr<TimPushNavigationCoordinator> makeTimPushNavigationCoordinator(Ref &ref)
{
    const std::shared_ptr<TimPushClient> client = ref.watch(timPushClientProvider);
    auto coordinator =
        std::make_shared<TimPushNavigationCoordinator>(*client, ref.read(loggerProvider));
    // The callback holds its own reference, so the coordinator is still there when disposal comes.
    ref.onDispose([coordinator] { coordinator->dispose(); });
    return coordinator;
}

} // namespace orvat
