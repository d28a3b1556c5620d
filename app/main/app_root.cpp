#include "app_root.h"

#include "app/components/diagnostics/environment_badge_host.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_cache_lifecycle.h"
#include "app_wiring.h"
#include "engine/engine_host.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "root_page.h"

namespace orvat {

namespace {
QCoro::Task<> openPreferences(Preferences preferences)
{
    co_await preferences.open();
}
} // namespace

QWidget *createAppRoot(EngineHost &host)
{
    std::vector<Override> overrides{engineMessengerProvider.overrideWithValue(host.messenger()),
                                    platformLogProvider.overrideWithValue(host.log()),
                                    appLifecycleProvider.overrideWithValue(host.lifecycle())};
    // The areas joined at the root, where every layer is in reach.
    for (Override &wiring : appWiring())
        overrides.push_back(std::move(wiring));
    auto *scope = new ProviderScope(std::move(overrides));
    scope->setObjectName(QStringLiteral("app-root"));
    ProviderContainer &container = scope->container();
    // Opened once for everyone; readers that come early await the same load.
    spawn(openPreferences(container.read(preferencesProvider)),
          QStringLiteral("startup.preferences"), container.read(loggerProvider));
    // App-wide services live as long as the app; so far only the one that
    // forgets the previous account's current user.
    container.keepAlive(ovUserCacheLifecycleProvider);

    auto *page = new RootPage;
    auto *badgeHost = new EnvironmentBadgeHost(page);
    badgeHost->setRootNavigator(page);
    scope->setChild(badgeHost);
    return scope;
}

} // namespace orvat
