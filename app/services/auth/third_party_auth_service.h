#pragma once

#include "app/config/third_party_auth_capabilities.h"
#include "apple_sign_in.h"
#include "framework/async/clock.h"
#include "framework/async/shared_task.h"
#include "outside_sign_in_sdk.h"
#include "third_party_auth_attempt.h"
#include "third_party_credential.h"

#include <QHash>
#include <QPointer>
#include <memory>

namespace orvat {

class AppLifecycle;

// A running outside authorization from the sign-in page: its credential, and
// a cancel that ends it with "本次授权已结束" and frees the service.
class ThirdPartyAuthorization
{
public:
    ThirdPartyAuthorization(SharedTask<ThirdPartyCredential> credential,
                            std::function<void()> cancel);

    // The credential, or ThirdPartyAuthException with the text to show.
    QCoro::Task<ThirdPartyCredential> credential() const { return m_credential.result(); }
    void cancel() const;

private:
    SharedTask<ThirdPartyCredential> m_credential;
    std::function<void()> m_cancel;
};

// Obtains a credential from Sign in with Apple, WeChat or Douyin: one
// authorization at a time, bounded by 120 seconds, cancellable, and every
// provider failure turned into a ThirdPartyAuthException with a Chinese text
// for a toast. Responses of the outside apps are matched to their attempt by
// a random state, so a late answer to an earlier attempt is ignored.
//
// This desktop build configures no provider and registers none of their
// plug-ins: every attempt fails with "该登录方式尚未完成配置" or, where a
// provider is configured, "登录服务暂不可用，请稍后重试".
class ThirdPartyAuthService : public std::enable_shared_from_this<ThirdPartyAuthService>
{
public:
    static constexpr std::chrono::milliseconds registrationLimit{5'000};

    struct Dependencies
    {
        ThirdPartyAuthConfig config;
        std::shared_ptr<OutsideSignInSdk> weixin;
        std::shared_ptr<OutsideSignInSdk> douyin;
        std::shared_ptr<AppleSignIn> apple;
        std::shared_ptr<Clock> clock;
        AppLifecycle *lifecycle = nullptr;
    };

    static std::shared_ptr<ThirdPartyAuthService> create(Dependencies dependencies);

    // For the sign-in page; returns at once. Throws ThirdPartyAuthException
    // when the provider is not configured or another authorization runs.
    ThirdPartyAuthorization startLoginAuthorization(const QString &provider);
    // For linking a provider from the account page; leaving the application
    // and coming back without a credential ends it a second later.
    QCoro::Task<ThirdPartyCredential> authorize(QString provider);
    // Whether the provider's app is installed; false when it cannot be asked.
    QCoro::Task<bool> isAppInstalled(QString provider);

    bool hasActiveAttempt() const { return m_active && m_active->isActive(); }

private:
    friend struct ThirdPartyAuthFlows;

    explicit ThirdPartyAuthService(Dependencies dependencies);
    std::shared_ptr<ThirdPartyAuthAttempt> begin(const QString &provider,
                                                 ThirdPartyAuthAttempt::Foreground foreground);
    void release(const std::shared_ptr<ThirdPartyAuthAttempt> &attempt);
    std::shared_ptr<OutsideSignInSdk> sdkFor(const QString &provider) const;

    Dependencies m_deps;
    QPointer<AppLifecycle> m_lifecycle;
    // Once per provider and run; a failed one is forgotten.
    QHash<QString, SharedTask<>> m_initialisations;
    std::shared_ptr<ThirdPartyAuthAttempt> m_active;
};

} // namespace orvat
