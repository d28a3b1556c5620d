#include "network_wiring.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/companion/companion_request_gate_provider.h"
#include "app/api/diagnostics/diagnostic_errors.h"
#include "app/api/post/comment_presentation_interceptor.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/user/ov_user.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/services/session/session_termination_coordinator.h"
#include "framework/async/spawn.h"

namespace orvat {

namespace {

// A token refresh may carry the user as the service now sees it: the current
// user takes it (merged, so a newer profile is not replaced by an older one).
// The manager is reached only then, so building the client opens no storage.
void takeRefreshedUser(Ref ref, const nlohmann::json &json)
{
    std::optional<OVUser> user;
    try {
        user = OVUser::fromJson(json);
    } catch (...) {
        return; // a user we cannot read changes nothing
    }
    // Memory takes it at once; a failed save of the copy is only logged.
    spawn(ref.read(ovUserManagerProvider)->updateUser(*user),
          QStringLiteral("ov_user_cache.refresh"), ref.read(loggerProvider));
}

// The sign-out a refused refresh starts: the service has ended the session
// already and nothing of it may stay in memory.
QCoro::Task<> signOutAfterRefusedRefresh(Ref ref, Logger logger)
{
    try {
        auto termination = ref.read(sessionTerminationCoordinatorProvider.notifier())
                               .terminate(/*clearImmediately=*/true,
                                          /*serverAlreadyConfirmed=*/true);
        co_await std::move(termination);
    } catch (...) {
        logger.log(QStringLiteral("auth.recovery"),
                   QStringLiteral("termination_cleanup_unconfirmed"));
    }
}

void startSignOut(Ref ref)
{
    spawn(signOutAfterRefusedRefresh(ref, ref.read(loggerProvider)),
          QStringLiteral("auth.recovery"));
}

// Read once: the cache follows the session by itself.
std::shared_ptr<DisplayCacheLoader> primaryPages(Ref &ref)
{
    return ref.read(primaryPageCacheProvider);
}

} // namespace

std::vector<Override> networkWiring()
{
    return {
        refreshedUserSinkProvider.overrideWithValue(RefreshedUserSink(takeRefreshedUser)),
        refusedRefreshSignOutProvider.overrideWithValue(RefusedRefreshSignOut(startSignOut)),
        displayCacheLoaderProvider.overrideWith(primaryPages),
        // Each area's interceptor joins at the stage it names, in this order.
        areaInterceptorsProvider.overrideWithValue(AreaInterceptors{{
            companionRequestGateInterceptor(),
            diagnosticErrorsInterceptor(),
            commentPresentationInterceptor(),
        }}),
    };
}

} // namespace orvat
