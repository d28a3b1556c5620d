/*
 * Builds the app-link receiver and ties it to its container. It looks up the router anew at each
 * request, hears of router changes through a listener, and is started last, once the listener and
 * the disposal hook are in place.
 */
#include "app_link_wiring.h"

#include "app/config/service_origins.h"
#include "app/core/platform/platform_providers.h"
#include "app/routes/router_ref.h"

namespace orvat {

std::shared_ptr<AppLinkReceiver> makeAppLinkReceiver(Ref &ref)
{
    // The receiver lives in this container, so the container outlives it.
    ProviderContainer *container = &ref.container();
    auto receiver = std::make_shared<AppLinkReceiver>(
        [container]() -> Router * {
            const auto current = container->read(routerRefProvider);
            return current ? current->router() : nullptr;
        },
        ServiceOrigins::apiOrigin(), ref.read(loggerProvider));
    // Held weakly, so this callback does not keep the receiver alive; a change that comes after
    // its end does nothing.
    ref.listen(routerRefProvider, [weak = std::weak_ptr(receiver)](const auto &...) {
        if (const auto self = weak.lock())
            self->routerChanged();
    });
    ref.onDispose([weak = std::weak_ptr(receiver)] {
        if (const auto self = weak.lock())
            self->dispose();
    });
    receiver->start(ref.read(engineMessengerProvider));
    return receiver;
}

} // namespace orvat
