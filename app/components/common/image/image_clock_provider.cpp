/*
 * Gets a widget's clock through its container's provider; without a container, each call makes a
 * separate SystemClock that no other caller shares.
 */
#include "image_clock_provider.h"

#include "framework/widgets/provider_scope.h"

namespace orvat {

std::shared_ptr<Clock> makeImageClock(Ref &)
{
    return std::make_shared<SystemClock>();
}

std::shared_ptr<Clock> imageClockFor(const QWidget *widget)
{
    if (ProviderContainer *container = ProviderScope::containerOf(widget))
        return container->read(imageClockProvider);
    return std::make_shared<SystemClock>();
}

} // namespace orvat
