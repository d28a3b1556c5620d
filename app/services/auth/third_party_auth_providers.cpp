/*
 * Builds the outside sign-in service over the platform's plug-in channels and works out which
 * providers the sign-in page can offer. Where Apple is supported, it is offered outright and the
 * weixin and douyin apps are probed through that same service. A probe that fails or runs out of
 * time counts as "not installed", so the list shrinks instead of the load failing.
 */
#include "third_party_auth_providers.h"

#include "app/core/platform/platform_providers.h"
#include "channel_apple_sign_in.h"
#include "channel_outside_sign_in_sdk.h"
#include "framework/async/with_timeout.h"

namespace orvat {

namespace {
constexpr std::chrono::milliseconds kInstalledLimit{2'000};

const QStringList &providerOrder()
{
    static const QStringList order{QStringLiteral("apple"), QStringLiteral("weixin"),
                                   QStringLiteral("douyin")};
    return order;
}

// Service and clock are taken by value, so the suspended probe keeps both alive until it has its
// answer.
QCoro::Task<bool> installedWithin(std::shared_ptr<ThirdPartyAuthService> service, QString provider,
                                  std::shared_ptr<Clock> clock)
{
    try {
        auto asking = withTimeout(service->isAppInstalled(provider), kInstalledLimit, *clock);
        const bool installed = co_await std::move(asking);
        co_return installed;
    } catch (...) {
        co_return false;
    }
}
} // namespace

std::shared_ptr<ThirdPartyAuthService> makeThirdPartyAuthService(Ref &ref)
{
    BinaryMessenger *messenger = ref.read(engineMessengerProvider);
    ThirdPartyAuthService::Dependencies deps;
    deps.config = thirdPartyAuthConfig();
    deps.weixin = std::make_shared<ChannelOutsideSignInSdk>(
        messenger, ChannelOutsideSignInSdk::weixinChannel());
    deps.douyin = std::make_shared<ChannelOutsideSignInSdk>(
        messenger, ChannelOutsideSignInSdk::douyinChannel());
    deps.apple = std::make_shared<ChannelAppleSignIn>(messenger);
    deps.clock = ref.read(clockProvider);
    deps.lifecycle = ref.read(appLifecycleProvider);
    return ThirdPartyAuthService::create(std::move(deps));
}

QCoro::Task<QStringList> loadThirdPartyLoginAvailability(Ref ref)
{
    const ThirdPartyAuthCapabilities capabilities = ref.watch(thirdPartyAuthCapabilitiesProvider);
    if (!capabilities.supports(QStringLiteral("apple"))) {
        QStringList offered;
        // Going through the fixed order, not the capability set, keeps the result in the page's
        // order.
        for (const QString &provider : providerOrder()) {
            if (capabilities.supports(provider))
                offered.append(provider);
        }
        co_return offered;
    }
    const auto service = ref.read(thirdPartyAuthServiceProvider);
    const auto clock = ref.read(clockProvider);
    // Both asked at once.
    const SharedTask<bool> weixin(installedWithin(service, QStringLiteral("weixin"), clock));
    const SharedTask<bool> douyin(installedWithin(service, QStringLiteral("douyin"), clock));
    QStringList offered{QStringLiteral("apple")};
    // Awaiting in this order puts "weixin" before "douyin" even when douyin answers first. As both
    // probes are already running, two silent apps cost about two seconds, not four.
    if (co_await weixin)
        offered.append(QStringLiteral("weixin"));
    if (co_await douyin)
        offered.append(QStringLiteral("douyin"));
    co_return offered;
}

} // namespace orvat
