/*
 * Turns the platform's lifecycle reports into a boolean state: build() gives the first value and
 * the connection it makes gives the later ones.
 */
#include "app_foreground_state.h"

#include "app/core/platform/platform_providers.h"
#include "engine/app_lifecycle.h"

namespace orvat {

bool AppForegroundState::build()
{
    m_context.reset();
    AppLifecycle *lifecycle = ref().read(appLifecycleProvider);
    if (!lifecycle)
        return true;
    m_context = std::make_unique<QObject>();
    QObject::connect(
        lifecycle, &AppLifecycle::stateChanged, m_context.get(),
        [this](AppLifecycleState state) { setState(state == AppLifecycleState::Resumed); });
    ref().onDispose([this] { m_context.reset(); });
    const AppLifecycleState state = lifecycle->state();
    // Detached counts as foreground only here; a later report of it gives false.
    return state == AppLifecycleState::Detached || state == AppLifecycleState::Resumed;
}

} // namespace orvat
