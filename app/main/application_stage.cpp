/*
 * Carries the signed-in application from stored data to its widget. ApplicationStartup::from
 * gathers the handles, loadApplication awaits its steps one after another, and their results
 * become overrides of a new ProviderScope around OrvatApp. Later steps use what earlier ones
 * yield: the restored tokens name the user, and the device id goes into the consent sync.
 * clearInvalidSession is the separate path that only clears the stored session.
 */
#include "application_stage.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/services/auth/session_startup.h"
#include "app/services/legal/legal_account_sync.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/stores/companion/companion_installation.h"
#include "app/stores/intro/intro_guide_store.h"
#include "app_wiring.h"
#include "device_id.h"
#include "framework/widgets/provider_scope.h"
#include "orvat_app.h"
#include "startup_inheritance.h"

namespace orvat {

namespace {
void traced(const ApplicationStartup &startup, const QString &step)
{
    // from() leaves trace empty, and calling an empty std::function throws std::bad_function_call.
    if (startup.trace)
        startup.trace(step);
}

// The record must exist before any invitation is bound, but a start never
// fails for it: the binding observes again and reports its own failure.
QCoro::Task<> observeCompanionInstallation(Preferences preferences, std::shared_ptr<Clock> clock,
                                           Logger logger)
{
    // The call and the await both sit inside the try, so a failure at either point ends as one log
    // entry and the load goes on to its next step.
    try {
        auto observing = CompanionInstallation::observe(std::move(preferences), std::move(clock));
        co_await std::move(observing);
    } catch (...) {
        logger.log(QStringLiteral("companion.installation"), QStringLiteral("observe_failed"));
    }
}
} // namespace

ApplicationStartup ApplicationStartup::from(ProviderContainer &startup)
{
    ApplicationStartup s;
    s.preferences = startup.read(preferencesProvider);
    s.secureStore = startup.read(secureStoreProvider);
    s.apiBaseUrl = startup.read(apiBaseUrlProvider);
    s.clock = startup.read(clockProvider);
    s.logger = startup.read(loggerProvider);
    s.legalRuntime = startup.read(legalRuntimeProvider);
    s.users = startup.read(ovUserManagerProvider);
    s.inherited = startupInheritance(startup);
    return s;
}

QCoro::Task<QWidget *> loadApplication(ApplicationStartup startup)
{
    // Opened before anything else because the installation record, the session, the intro guide
    // and the device id are all handed these preferences.
    auto opening = startup.preferences.open();
    co_await std::move(opening);
    traced(startup, QStringLiteral("preferences"));

    auto observing =
        observeCompanionInstallation(startup.preferences, startup.clock, startup.logger);
    co_await std::move(observing);
    traced(startup, QStringLiteral("installation"));

    auto restoring = restoreSession(startup.secureStore, startup.preferences, startup.apiBaseUrl,
                                    startup.logger);
    RestoredSession restored = co_await std::move(restoring);
    traced(startup, QStringLiteral("session"));

    std::optional<QString> userId;
    // Without restored tokens userId stays empty, and restoreUser is still called with it, so a
    // signed-out start takes the same path.
    if (restored.tokens)
        userId = restored.tokens->userId;
    auto restoringUser = startup.users->restoreUser(userId);
    co_await std::move(restoringUser);
    traced(startup, QStringLiteral("user"));

    const std::vector<Override> intro = introGuideStartupOverrides(startup.preferences);
    traced(startup, QStringLiteral("intro"));

    auto identifying = DeviceId::readOrCreate(startup.preferences, startup.clock);
    const QString deviceId = co_await std::move(identifying);
    traced(startup, QStringLiteral("device"));

    LegalAccountSyncContext legal{startup.legalRuntime, restored.persistence, startup.apiBaseUrl,
                                  startup.clock, startup.logger};
    auto syncing = syncLegalAccount(std::move(legal), deviceId, restored.tokens);
    // The sync's result replaces the restored tokens, so this must stay ahead of
    // restored.overrides() below, which passes the session on to the application's container.
    restored.tokens = co_await std::move(syncing);
    traced(startup, QStringLiteral("legal"));

    // The order is inherited, session, intro guide, device id, then appWiring(). Keep it in mind
    // when two of these lists could name the same provider.
    std::vector<Override> overrides = std::move(startup.inherited);
    for (Override &o : restored.overrides())
        overrides.push_back(std::move(o));
    for (const Override &o : intro)
        overrides.push_back(o);
    overrides.push_back(deviceIdProvider.overrideWithValue(deviceId));
    // The areas joined where every layer is in reach: the REST client's hooks
    // and interceptors, the sign-out's per-account steps, the notification
    // clicks' way to the window.
    for (Override &o : appWiring())
        overrides.push_back(std::move(o));
    // Built only after the last await, so a step that fails earlier leaves no widget behind. The
    // scope has no parent here; whoever awaits the task takes it over.
    auto *scope = new ProviderScope(std::move(overrides));
    scope->setObjectName(QStringLiteral("application-scope"));
    scope->setChild(new OrvatApp);
    traced(startup, QStringLiteral("application"));
    co_return scope;
}

QCoro::Task<> clearInvalidSession(ApplicationStartup startup)
{
    auto clearing = clearStoredSession(startup.secureStore, startup.apiBaseUrl, startup.logger);
    co_await std::move(clearing);
}

} // namespace orvat
