#pragma once

#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

class Logger;
class TimPushClient;

// Hears the pushes the user taps. This desktop delivers none, and opening
// one is not part of this build: a tap that comes anyway is logged and left.
class TimPushNavigationCoordinator
{
public:
    TimPushNavigationCoordinator(const TimPushClient &client, Logger logger);

    void dispose();

private:
    StreamSubscription m_taps;
};

std::shared_ptr<TimPushNavigationCoordinator> makeTimPushNavigationCoordinator(Ref &ref);
inline const Provider<std::shared_ptr<TimPushNavigationCoordinator>>
    timPushNavigationCoordinatorProvider(makeTimPushNavigationCoordinator);

} // namespace orvat
