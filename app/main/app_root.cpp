/*
 * Builds the start-up container and the two gates that run inside it. createAppRoot collects the
 * overrides, makes the scope, installs the guard, starts opening the preferences and only then
 * builds the consent gate. That gate's loader gets createApplicationStage as a callback, whose own
 * gate takes loadApplication as its loader and clearInvalidSession as its reset.
 */
#include "app_root.h"

#include "host_window.h"

#include "app/components/legal/legal_html_view.h"
#include "app/components/startup/session_startup_gate.h"
#include "app/pages/legal/legal_stage_context.h"
#include "app/pages/legal/privacy_consent_stage.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/services/legal/pre_consent_guard.h"
#include "app/core/platform/platform_providers.h"
#include "application_stage.h"
#include "engine/engine_host.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"

namespace orvat {

namespace {

// Takes the handle by value, so the spawned coroutine owns its copy after createAppRoot has
// returned.
QCoro::Task<> openPreferences(Preferences preferences)
{
    co_await preferences.open();
}

QWidget *consentStage(ProviderContainer &startup)
{
    SessionStartupGate::Options options;
    ProviderContainer *container = &startup;
    // Captures a plain pointer, so the start-up container must outlive the gate.
    options.loader = [container] {
        return loadConsentApplication(LegalStageContext::from(*container),
                                      [container] { return createApplicationStage(*container); });
    };
    options.failureText = QStringLiteral("协议文件校验失败，请重试");
    options.lifecycle = startup.read(appLifecycleProvider);
    options.clock = startup.read(clockProvider);
    options.logger = startup.read(loggerProvider);
    return new SessionStartupGate(std::move(options));
}

} // namespace

QWidget *createApplicationStage(ProviderContainer &startup)
{
    const ApplicationStartup application = ApplicationStartup::from(startup);
    SessionStartupGate::Options options;
    // Each call copies the captured start-up values into the coroutine. loadApplication moves the
    // inherited overrides out of its own copy, so a retry still finds them here.
    options.loader = [application] { return loadApplication(application); };
    options.reset = [application] { return clearInvalidSession(application); };
    options.failureText = QStringLiteral("暂时无法确认登录或协议状态，请联网后重试");
    options.lifecycle = startup.read(appLifecycleProvider);
    options.clock = startup.read(clockProvider);
    options.logger = startup.read(loggerProvider);
    return new SessionStartupGate(std::move(options));
}

QWidget *createAppRoot(EngineHost &host, std::vector<Override> overrides)
{
    std::vector<Override> all{engineMessengerProvider.overrideWithValue(host.messenger()),
                              platformLogProvider.overrideWithValue(host.log()),
                              appLifecycleProvider.overrideWithValue(host.lifecycle()),
                              platformViewRegistryProvider.overrideWithValue(host.platformViews()),
                              hostWindowProvider.overrideWithValue(HostWindow{host.window(), host.view()})};
    // The caller's overrides are moved from the by-value parameter and placed after the host's
    // five.
    for (Override &o : overrides)
        all.push_back(std::move(o));
    auto *scope = new ProviderScope(std::move(all));
    scope->setObjectName(QStringLiteral("app-root"));
    ProviderContainer &container = scope->container();
    // Before anything else can reach the clipboard or the text services.
    const auto runtime = container.read(legalRuntimeProvider);
    // Passes a question and not an answer: isAccepted() is asked whenever the guard calls it, so
    // consent given later counts without a second installation.
    PreConsentGuard::ensureInstalled([runtime] { return runtime->isAccepted(); });
    // Opened once for everyone; readers that come early await the same load.
    spawn(openPreferences(container.read(preferencesProvider)),
          QStringLiteral("startup.preferences"), container.read(loggerProvider));
    scope->setChild(consentStage(container));
    return scope;
}

} // namespace orvat
