#pragma once

#include "framework/state/provider.h"
#include "third_party_auth_service.h"

#include <QStringList>
#include <memory>

namespace orvat {

// The one outside sign-in service of the run, over this platform's plug-ins.
std::shared_ptr<ThirdPartyAuthService> makeThirdPartyAuthService(Ref &ref);
inline const Provider<std::shared_ptr<ThirdPartyAuthService>>
    thirdPartyAuthServiceProvider(makeThirdPartyAuthService);

// The providers the sign-in page offers, in the order "apple", "weixin",
// "douyin". Where the platform cannot sign in with Apple it is the platform's
// own set (empty on this desktop), without asking any app.
QCoro::Task<QStringList> loadThirdPartyLoginAvailability(Ref ref);
inline const FutureProvider<QStringList>
    thirdPartyLoginAvailabilityProvider(loadThirdPartyLoginAvailability, AutoDispose);

} // namespace orvat
