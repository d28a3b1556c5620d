/*
 * Runs one outside authorization at a time and turns its outcome into a credential or an
 * exception. Both entry points claim the service through begin and then go through
 * ThirdPartyAuthFlows::run, which registers the provider's SDK, follows the provider's flow and
 * releases the attempt whatever the outcome. The weixin and douyin flows put a listener in place
 * before they send the request, and wait for a response that carries their own state. m_active
 * holds the running attempt, while m_initialisations lets later attempts reuse an SDK
 * registration.
 */
#include "third_party_auth_service.h"

#include "authorization_code_settlement.h"
#include "engine/app_lifecycle.h"
#include "framework/async/with_timeout.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "framework/crypto/sha256.h"
#include "framework/plugins/platform_exception.h"

namespace orvat {

namespace {

const QString kApple = QStringLiteral("apple");
const QString kWeixin = QStringLiteral("weixin");
const QString kDouyin = QStringLiteral("douyin");

// 32 secure random bytes, base64url without padding (43 characters).
QString randomState()
{
    return Base64::encodeUrl(SecureRandom::bytes(32));
}

// Credentials leaves the switch and shares the last text with any value outside the enumerators,
// so the function returns a text for every input.
QString appleFailureText(AppleSignInError::Kind kind)
{
    switch (kind) {
    case AppleSignInError::Kind::Canceled:
        return QStringLiteral("已取消 Apple 登录");
    case AppleSignInError::Kind::Authorization:
        return QStringLiteral("Apple 授权失败，请稍后重试");
    case AppleSignInError::Kind::NotSupported:
        return QStringLiteral("当前设备不支持 Apple 登录");
    case AppleSignInError::Kind::Credentials:
        break;
    }
    return QStringLiteral("Apple 未返回有效身份凭证");
}

// A missing SDK and a failed question both answer false, so callers need no error path of their
// own.
QCoro::Task<bool> askInstalled(std::shared_ptr<OutsideSignInSdk> sdk)
{
    if (!sdk)
        co_return false;
    try {
        const bool installed = co_await sdk->isInstalled();
        co_return installed;
    } catch (...) {
        co_return false;
    }
}

} // namespace

// The coroutines here take the service and the attempt as shared pointers by value, which keeps
// both alive while a flow is suspended, even if the caller lets go of the service. As a friend of
// the service the struct reaches its private members.
struct ThirdPartyAuthFlows
{
    using Service = ThirdPartyAuthService;
    using Attempt = ThirdPartyAuthAttempt;

    // The failure is held back until release has run. By the time the caller sees either outcome,
    // the service is free and a new authorization can begin straight away.
    static QCoro::Task<ThirdPartyCredential> run(std::shared_ptr<Service> service,
                                                 std::shared_ptr<Attempt> attempt, QString provider)
    {
        std::optional<ThirdPartyCredential> credential;
        std::exception_ptr failure;
        try {
            credential = co_await flow(service, attempt, provider);
        } catch (...) {
            failure = std::current_exception();
        }
        service->release(attempt);
        if (failure)
            std::rethrow_exception(failure);
        co_return *credential;
    }

    // begin runs inside the coroutine, so a refusal (not configured, or another attempt running)
    // arrives when the task is awaited. startLoginAuthorization differs: there the same refusal is
    // thrown by the call itself.
    static QCoro::Task<ThirdPartyCredential> authorize(std::shared_ptr<Service> service,
                                                       QString provider)
    {
        auto attempt = service->begin(provider, Attempt::Foreground::Watched);
        co_return co_await run(service, attempt, provider);
    }

    static QCoro::Task<ThirdPartyCredential>
    flow(std::shared_ptr<Service> service, std::shared_ptr<Attempt> attempt, QString provider)
    {
        const SharedTask<> initialised = initialisation(service, provider);
        co_await attempt->within(initialised.result());
        attempt->check();
        if (provider == kApple)
            co_return co_await apple(service, attempt);
        if (provider == kWeixin)
            co_return co_await weixin(service, attempt);
        if (provider == kDouyin)
            co_return co_await douyin(service, attempt);
        throw ThirdPartyAuthException(QStringLiteral("不支持的登录方式"));
    }

    static SharedTask<> initialisation(const std::shared_ptr<Service> &service,
                                       const QString &provider)
    {
        // A finished registration is reused and one still running is joined, for instance when an
        // attempt was cancelled during registration and the user tries again at once.
        const auto known = service->m_initialisations.constFind(provider);
        if (known != service->m_initialisations.constEnd())
            return *known;
        // The task may fail before it first suspends. Its own remove() has then already run and
        // found nothing, so inserting it afterwards would leave a failed entry that nothing takes
        // out, and later attempts would keep getting the old error.
        SharedTask<> started(initialise(service, provider));
        // A failure that ended it at once is not remembered either.
        if (!started.hasError())
            service->m_initialisations.insert(provider, started);
        return started;
    }

    static QCoro::Task<> initialise(std::shared_ptr<Service> service, QString provider)
    {
        const ThirdPartyAuthConfig &config = service->m_deps.config;
        const QString identifier = provider == kWeixin   ? config.weixinAppId.trimmed()
                                   : provider == kDouyin ? config.douyinClientKey.trimmed()
                                                         : QString();
        const std::shared_ptr<OutsideSignInSdk> sdk = service->sdkFor(provider);
        bool registered = false;
        if (sdk) {
            try {
                // An SDK that answers false, throws or stays silent for five seconds ends in the
                // same refusal.
                auto registering = withTimeout(sdk->registerApp(identifier),
                                               Service::registrationLimit, *service->m_deps.clock);
                registered = co_await std::move(registering);
            } catch (...) {
                // Any failure to register is the refusal below, with its text.
            }
        }
        if (!registered) {
            // Covers a failure that comes after the task was stored: with the entry gone, the next
            // attempt registers afresh.
            service->m_initialisations.remove(provider);
            throw ThirdPartyAuthException(QStringLiteral("登录服务暂不可用，请稍后重试"));
        }
    }

    static QCoro::Task<ThirdPartyCredential> apple(std::shared_ptr<Service> service,
                                                   std::shared_ptr<Attempt> attempt)
    {
        const QString rawNonce = randomState();
        AppleIdCredential credential;
        try {
            // Apple receives the SHA-256 of the nonce, while the raw value goes into the
            // credential. Whoever checks the identity token can hash the raw nonce and compare it
            // with the one in the token.
            auto asking =
                service->m_deps.apple->getCredential(Sha256::hexOfUtf8(rawNonce), randomState());
            credential = co_await attempt->within(std::move(asking));
        } catch (const AppleSignInError &e) {
            // Failures of other types, such as the attempt's own ending, pass through with the
            // text they already have.
            throw ThirdPartyAuthException(appleFailureText(e.kind()));
        }
        // The identity token is required, but the authorization code is not: a missing one is
        // passed on as an empty string.
        if (!credential.identityToken || credential.identityToken->isEmpty())
            throw ThirdPartyAuthException(QStringLiteral("Apple 未返回身份凭证"));
        co_return ThirdPartyCredential::apple(credential.authorizationCode.value_or(QString()),
                                              *credential.identityToken, rawNonce);
    }

    static QCoro::Task<ThirdPartyCredential> weixin(std::shared_ptr<Service> service,
                                                    std::shared_ptr<Attempt> attempt)
    {
        const std::shared_ptr<OutsideSignInSdk> sdk = service->m_deps.weixin;
        const bool installed = co_await attempt->within(sdk->isInstalled());
        if (!installed)
            throw ThirdPartyAuthException(QStringLiteral("手机暂未安装微信，请选择其他登录方式"));

        // A fresh state for each attempt ties the response to this request; the listener below
        // compares it exactly.
        const QString state = randomState();
        AuthorizationCodeSettlement settlement;
        const std::weak_ptr<Attempt> weak = attempt;
        // Listening starts before the request goes out, so a response that arrives while the
        // request is still pending is not lost. The lambda holds the attempt weakly and settles
        // its own copy of the settlement, which has to share its outcome with the one this flow
        // waits on.
        const int listener = sdk->addListener(
            [weak, settlement, state](const OutsideSignInResponse &response) mutable {
                const auto current = weak.lock();
                // Returning without settling leaves the wait open. A response to an ended attempt,
                // a second response, one that is not an authorization or one with a foreign state
                // therefore cannot end the flow.
                if (!current || !current->isActive() || settlement.isSettled() ||
                    !response.isAuthorization || response.state != state)
                    return;
                // The error code is looked at first, so a code that comes along with an error is
                // ignored.
                if (response.errorCode != 0)
                    settlement.fail(QStringLiteral("用户取消或微信授权失败"));
                else if (!response.code || response.code->isEmpty())
                    settlement.fail(QStringLiteral("微信未返回授权码"));
                else
                    settlement.succeed(*response.code);
            });

        std::optional<QString> code;
        std::exception_ptr failure;
        try {
            // The watch starts before the request because the request may bring the outside app to
            // the front.
            attempt->watchForeground();
            auto requesting = sdk->requestAuthorization(QStringLiteral("snsapi_userinfo"), state);
            // This wait only tells whether the request could be handed over. The code itself comes
            // through the listener and is awaited separately below.
            const bool sent = co_await attempt->within(std::move(requesting));
            if (!sent)
                throw ThirdPartyAuthException(QStringLiteral("无法唤起微信授权"));
            code = co_await attempt->within(settlement.code());
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs on success and on failure alike, before anything is rethrown. Otherwise the
        // listener would stay registered with an SDK object that outlives this flow.
        stopListening(*sdk, listener, settlement);
        if (failure)
            std::rethrow_exception(failure);
        co_return ThirdPartyCredential::weixin(*code);
    }

    // Works like the weixin flow, but goes straight to the request without asking whether the app
    // is installed, and one text covers both a refusal and a missing code.
    static QCoro::Task<ThirdPartyCredential> douyin(std::shared_ptr<Service> service,
                                                    std::shared_ptr<Attempt> attempt)
    {
        const std::shared_ptr<OutsideSignInSdk> sdk = service->m_deps.douyin;
        const QString state = randomState();
        AuthorizationCodeSettlement settlement;
        const std::weak_ptr<Attempt> weak = attempt;
        const int listener = sdk->addListener(
            [weak, settlement, state](const OutsideSignInResponse &response) mutable {
                const auto current = weak.lock();
                // As in the weixin flow, a late, repeated or foreign response is ignored and does
                // not end the wait.
                if (!current || !current->isActive() || settlement.isSettled() ||
                    response.state != state)
                    return;
                if (response.errorCode != 0 || !response.code || response.code->isEmpty())
                    settlement.fail(QStringLiteral("用户取消或抖音授权失败"));
                else
                    settlement.succeed(*response.code);
            });

        std::optional<QString> code;
        std::exception_ptr failure;
        try {
            attempt->watchForeground();
            try {
                auto requesting = sdk->requestAuthorization(QStringLiteral("user_info"), state);
                co_await attempt->within(std::move(requesting));
            } catch (const PlatformException &) {
                // Only a plug-in error from sending the request gets this text. Exceptions of
                // other types go on to the outer handler unchanged, so a cancelled attempt keeps
                // its own message.
                throw ThirdPartyAuthException(QStringLiteral("抖音授权失败，请稍后重试"));
            }
            code = co_await attempt->within(settlement.code());
        } catch (...) {
            failure = std::current_exception();
        }
        stopListening(*sdk, listener, settlement);
        if (failure)
            std::rethrow_exception(failure);
        co_return ThirdPartyCredential::douyin(*code);
    }

    // The wait on the code ends with the flow, so nothing stays suspended.
    static void stopListening(OutsideSignInSdk &sdk, int listener,
                              AuthorizationCodeSettlement &settlement)
    {
        sdk.removeListener(listener);
        settlement.fail(QStringLiteral("本次授权已结束"));
    }
};

ThirdPartyAuthorization::ThirdPartyAuthorization(SharedTask<ThirdPartyCredential> credential,
                                                 std::function<void()> cancel)
    : m_credential(std::move(credential))
    , m_cancel(std::move(cancel))
{}

void ThirdPartyAuthorization::cancel() const
{
    if (m_cancel)
        m_cancel();
}

// Instances have to be owned by a shared_ptr because the entry points call shared_from_this(). The
// private constructor leaves this as the way in, and is also why make_shared cannot be used here.
std::shared_ptr<ThirdPartyAuthService> ThirdPartyAuthService::create(Dependencies dependencies)
{
    return std::shared_ptr<ThirdPartyAuthService>(
        new ThirdPartyAuthService(std::move(dependencies)));
}

ThirdPartyAuthService::ThirdPartyAuthService(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_lifecycle(m_deps.lifecycle)
{
    // Registration dereferences the clock for its time limit, so a caller that supplies none gets
    // the system clock.
    if (!m_deps.clock)
        m_deps.clock = std::make_shared<SystemClock>();
}

ThirdPartyAuthorization ThirdPartyAuthService::startLoginAuthorization(const QString &provider)
{
    // Claims the service before any asynchronous work starts, so a second tap is refused at once.
    // The page's flow does not watch the foreground from the start, unlike the one for linking.
    auto attempt = begin(provider, ThirdPartyAuthAttempt::Foreground::Ignored);
    SharedTask<ThirdPartyCredential> credential(
        ThirdPartyAuthFlows::run(shared_from_this(), attempt, provider));
    std::weak_ptr<ThirdPartyAuthService> weakService = weak_from_this();
    std::weak_ptr<ThirdPartyAuthAttempt> weakAttempt = attempt;
    // The callback holds weak pointers, so a page that keeps its authorization does not keep the
    // service or a finished attempt alive. Once the attempt is gone, cancelling does nothing.
    return ThirdPartyAuthorization(credential, [weakService, weakAttempt] {
        const auto ending = weakAttempt.lock();
        if (!ending)
            return;
        ending->cancel(QStringLiteral("本次授权已结束"));
        // Frees the service now rather than when the cancelled flow has unwound. The comparison
        // matters when the handle is old: cancelling attempt A after attempt B has begun must
        // leave B in place.
        if (const auto service = weakService.lock(); service && service->m_active == ending)
            service->m_active.reset();
    });
}

QCoro::Task<ThirdPartyCredential> ThirdPartyAuthService::authorize(QString provider)
{
    return ThirdPartyAuthFlows::authorize(shared_from_this(), std::move(provider));
}

QCoro::Task<bool> ThirdPartyAuthService::isAppInstalled(QString provider)
{
    return askInstalled(sdkFor(provider));
}

std::shared_ptr<ThirdPartyAuthAttempt>
ThirdPartyAuthService::begin(const QString &provider, ThirdPartyAuthAttempt::Foreground foreground)
{
    // Configuration is checked first, so an unconfigured provider gets that text even while
    // another attempt runs. An attempt that has ended but is still stored does not block a new
    // one, as hasActiveAttempt also asks whether it is active.
    if (!m_deps.config.isConfigured(provider))
        throw ThirdPartyAuthException(QStringLiteral("该登录方式尚未完成配置"));
    if (hasActiveAttempt())
        throw ThirdPartyAuthException(QStringLiteral("授权正在进行，请稍候"));
    m_active = ThirdPartyAuthAttempt::start(m_deps.clock, m_lifecycle, foreground);
    return m_active;
}

void ThirdPartyAuthService::release(const std::shared_ptr<ThirdPartyAuthAttempt> &attempt)
{
    // The attempt is disposed in any case, but m_active is cleared only if it still points to it.
    // After a cancel a newer attempt may already be there, and the older flow reaches this point
    // later.
    attempt->dispose();
    if (m_active == attempt)
        m_active.reset();
}

std::shared_ptr<OutsideSignInSdk> ThirdPartyAuthService::sdkFor(const QString &provider) const
{
    if (provider == kWeixin)
        return m_deps.weixin;
    if (provider == kDouyin)
        return m_deps.douyin;
    return nullptr;
}

} // namespace orvat
