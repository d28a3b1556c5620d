/*
 * Builds the desktop drop object on the engine messenger that `ref` watches.
 */
#include "desktop_drop_provider.h"

#include "app/core/platform/platform_providers.h"

namespace orvat {

std::shared_ptr<DesktopDrop> makeDesktopDrop(Ref &ref)
{
    return std::make_shared<DesktopDrop>(ref.watch(engineMessengerProvider));
}

} // namespace orvat
