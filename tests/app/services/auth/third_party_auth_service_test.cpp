/*
 * Tests sign-in through outside apps with scripted SDKs and a virtual clock, so hours pass without
 * waiting. An attempt registers the app, asks the SDK for an authorization under a fresh state and
 * then waits for a response with that state; it ends with a credential, a failure text, a cancel
 * or a timeout. Steps between these points are queued on the clock, so tests advance it, often by
 * 0ms, before they answer or read a result. The last test swaps the scripted SDKs for the
 * application's own providers and a channel SDK.
 */
#include "app/core/platform/platform_providers.h"
#include "app/services/auth/channel_outside_sign_in_sdk.h"
#include "app/services/auth/third_party_auth_providers.h"
#include "app/services/auth/third_party_auth_service.h"
#include "engine/app_lifecycle.h"
#include "framework/plugins/platform_exception.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// An outside app's SDK whose answers a test scripts.
class ScriptedSdk final : public OutsideSignInSdk
{
public:
    // Has to be set before the first call, as the scripted answers sleep on it.
    std::shared_ptr<VirtualClock> clock;
    // The defaults describe an SDK that works; a test changes just the step it wants to fail.
    bool registers = true;
    bool registrationHangs = false;
    bool installed = true;
    bool opens = true;
    bool bridgeFails = false;
    int registrations = 0;
    int installChecks = 0;
    QStringList states; // of the authorization requests, in order
    // Keyed by the id given out on adding, so an empty table proves that an ended attempt has
    // unsubscribed.
    QHash<int, Listener> listeners;
    int nextListener = 1;

    QCoro::Task<bool> registerApp(QString) override
    {
        ++registrations;
        // A hang is a very long sleep and not an endless one, so that TearDown() can run it out.
        return answer(clock, registrationHangs ? 24h : 0ms, registers);
    }
    QCoro::Task<bool> isInstalled() override
    {
        ++installChecks;
        return answer(clock, 0ms, installed);
    }
    QCoro::Task<bool> requestAuthorization(QString, QString state) override
    {
        // Noted before the failure is chosen, so a broken bridge still leaves a trace of the
        // request.
        states.append(state);
        if (bridgeFails)
            return failing();
        return answer(clock, 0ms, opens);
    }
    int addListener(Listener listener) override
    {
        listeners.insert(nextListener, std::move(listener));
        // Returns the id just used and then moves on, so ids start at 1 and are not given out
        // twice.
        return nextListener++;
    }
    void removeListener(int id) override { listeners.remove(id); }

    void respond(const OutsideSignInResponse &response)
    {
        // Works on a copy, because a listener may remove itself while it handles the response,
        // which would change the table during the loop.
        const auto current = listeners.values();
        for (const auto &listener : current)
            listener(response);
    }
    // Answers the newest request by repeating its state, so at least one request must have been
    // made; last() on an empty list is not allowed.
    void answerLast(std::optional<QString> code, int errorCode = 0)
    {
        respond({true, states.last(), errorCode, std::move(code)});
    }

private:
    // Static, with its arguments by value, so a sleeping answer does not touch the SDK object. A
    // test may reset the SDK or flip a flag meanwhile, and the pending answer keeps the value it
    // was given.
    static QCoro::Task<bool> answer(std::shared_ptr<VirtualClock> clock,
                                    std::chrono::milliseconds after, bool value)
    {
        co_await clock->sleep(after);
        co_return value;
    }
    static QCoro::Task<bool> failing()
    {
        throw PlatformException(QStringLiteral("failure"), QStringLiteral("bridge broke"));
        // Never reached, but the keyword makes this a coroutine: the exception is then delivered
        // to whoever awaits the task and is not thrown out of the call itself.
        co_return false;
    }
};

// Reading the value rethrows the attempt's failure. Other exception types are not caught and so
// fail the test, and a credential gives "<no failure>", which matches none of the expected texts.
template <typename T> QString failureText(const TaskProbe<T> &probe)
{
    try {
        probe.value();
    } catch (const ThirdPartyAuthException &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

class ThirdPartyAuthServiceTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<ScriptedSdk> weixin = std::make_shared<ScriptedSdk>();
    std::shared_ptr<ScriptedSdk> douyin = std::make_shared<ScriptedSdk>();
    AppLifecycle lifecycle;
    std::shared_ptr<ThirdPartyAuthService> service;

    ThirdPartyAuthServiceTest()
    {
        weixin->clock = clock;
        douyin->clock = clock;
        ThirdPartyAuthService::Dependencies deps;
        // The spaces around the id are part of the test data: weixin still has to count as
        // configured.
        deps.config.weixinAppId = QStringLiteral(" wx-app ");
        deps.config.douyinClientKey = QStringLiteral("dy-key");
        deps.weixin = weixin;
        deps.douyin = douyin;
        deps.clock = clock;
        deps.lifecycle = &lifecycle;
        service = ThirdPartyAuthService::create(std::move(deps));
        // Begins in the foreground, so that going to Hidden and back later is a real departure and
        // return.
        lifecycle.moveTo(AppLifecycleState::Resumed);
    }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    // A registration told to hang was abandoned at its bound but still waits
    // on the clock: let it end, so nothing suspended outlives the test.
    void TearDown() override { advance(24h); }

    // Catches what the call itself throws; a failure that came later through the credential would
    // show up as "<started>".
    static QString startFailure(ThirdPartyAuthService &service, const QString &provider)
    {
        try {
            service.startLoginAuthorization(provider);
        } catch (const ThirdPartyAuthException &e) {
            return e.message();
        }
        return QStringLiteral("<started>");
    }
};

} // namespace

TEST_F(ThirdPartyAuthServiceTest, AnAnswerWithTheAttemptsStateGivesTheCredential)
{
    const ThirdPartyAuthorization authorization =
        service->startLoginAuthorization(QStringLiteral("weixin"));
    TaskProbe<ThirdPartyCredential> credential(authorization.credential());
    // Lets registration and the request run; before this there is no state to answer with.
    advance(0ms);
    ASSERT_EQ(weixin->states.size(), 1);
    const QString state = weixin->states.last();
    // 32 bytes in base64 take 43 characters without padding (256 bits at 6 a character, rounded
    // up), and padding would show as "=".
    EXPECT_EQ(state.size(), 43);
    EXPECT_FALSE(state.contains(QLatin1Char('=')));

    // The first response has a foreign state, the second the right state but no mark as an
    // authorization. Either would end the attempt with a wrong code if only one of the two were
    // checked.
    weixin->respond({true, QStringLiteral("someone else's"), 0, QStringLiteral("stale")});
    weixin->respond({false, state, 0, QStringLiteral("not an authorization")});
    EXPECT_FALSE(credential.done()) << "answers for another attempt are ignored";

    weixin->answerLast(QStringLiteral("code-1"));
    advance(0ms);
    ASSERT_TRUE(credential.done());
    EXPECT_EQ(credential.value().provider, QStringLiteral("weixin"));
    // Compared as text, so the order of the keys counts as well: platform comes first, although
    // sorting would put it last.
    EXPECT_EQ(credential.value().encode(),
              QStringLiteral(R"({"platform":"macOS","authorization_code":"code-1"})"));
    EXPECT_FALSE(service->hasActiveAttempt());
    EXPECT_TRUE(weixin->listeners.isEmpty());

    // The initialisation holds for the rest of the run.
    TaskProbe<ThirdPartyCredential> second(
        service->startLoginAuthorization(QStringLiteral("weixin")).credential());
    advance(0ms);
    weixin->answerLast(QStringLiteral("code-2"));
    advance(0ms);
    EXPECT_EQ(second.value().payload["authorization_code"], "code-2");
    EXPECT_EQ(weixin->registrations, 1);
    // A state used twice would let a late answer to the first attempt complete the second.
    EXPECT_NE(weixin->states[0], weixin->states[1]);
}

TEST_F(ThirdPartyAuthServiceTest, OneAuthorizationAtATime)
{
    const ThirdPartyAuthorization first =
        service->startLoginAuthorization(QStringLiteral("weixin"));
    TaskProbe<ThirdPartyCredential> credential(first.credential());
    advance(0ms);
    // The limit holds for the service as a whole, so even another provider is refused, and at the
    // call itself.
    EXPECT_EQ(startFailure(*service, QStringLiteral("douyin")),
              QStringLiteral("授权正在进行，请稍候"));
    EXPECT_FALSE(credential.done()) << "the running one goes on";

    first.cancel();
    advance(0ms);
    ASSERT_TRUE(credential.done());
    EXPECT_EQ(failureText(credential), QStringLiteral("本次授权已结束"));

    // Starting with the other provider shows that the cancel has freed the place for a new
    // attempt.
    TaskProbe<ThirdPartyCredential> next(
        service->startLoginAuthorization(QStringLiteral("douyin")).credential());
    advance(0ms);
    douyin->answerLast(QStringLiteral("dy-code"));
    advance(0ms);
    EXPECT_EQ(next.value().payload["authorization_code"], "dy-code");
    EXPECT_EQ(next.value().payload["platform"], "macOS");
}

TEST_F(ThirdPartyAuthServiceTest, AnAttemptWithoutAnswerEndsAfterTwoMinutes)
{
    TaskProbe<ThirdPartyCredential> credential(
        service->startLoginAuthorization(QStringLiteral("weixin")).credential());
    // 119,999 ms and then 1 ms more make 120,000 ms, so the limit is checked on both sides of two
    // minutes.
    advance(119'999ms);
    EXPECT_FALSE(credential.done());
    advance(1ms);
    ASSERT_TRUE(credential.done());
    EXPECT_EQ(failureText(credential), QStringLiteral("授权已超时，请重试"));
    // An answer after the end must neither revive the attempt nor cause a failure.
    weixin->answerLast(QStringLiteral("late"));
    EXPECT_FALSE(service->hasActiveAttempt());
}

TEST_F(ThirdPartyAuthServiceTest, ComingBackWithoutACredentialEndsALinkASecondLater)
{
    // authorize() is the linking route, and its attempts watch the app leave and return. 999 ms
    // after the return the attempt is still open; at 1,000 ms it ends.
    TaskProbe<ThirdPartyCredential> unanswered(service->authorize(QStringLiteral("weixin")));
    advance(0ms);
    lifecycle.moveTo(AppLifecycleState::Hidden);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    advance(999ms);
    EXPECT_FALSE(unanswered.done());
    advance(1ms);
    EXPECT_EQ(failureText(unanswered), QStringLiteral("未完成授权，请重新登录"));

    TaskProbe<ThirdPartyCredential> answered(service->authorize(QStringLiteral("weixin")));
    advance(0ms);
    lifecycle.moveTo(AppLifecycleState::Paused);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    // Half of the second's grace is used up when the answer comes. Advancing 2s afterwards goes
    // past its end, and the credential must still stand.
    advance(500ms);
    weixin->answerLast(QStringLiteral("in-time"));
    advance(2s);
    EXPECT_EQ(answered.value().payload["authorization_code"], "in-time");

    // The sign-in page's attempts do not watch the foreground.
    const ThirdPartyAuthorization login =
        service->startLoginAuthorization(QStringLiteral("weixin"));
    TaskProbe<ThirdPartyCredential> loginCredential(login.credential());
    advance(0ms);
    lifecycle.moveTo(AppLifecycleState::Hidden);
    lifecycle.moveTo(AppLifecycleState::Resumed);
    // Five times the grace that ends a linking attempt, and far below the two-minute limit, so
    // neither can explain a change here.
    advance(5s);
    EXPECT_FALSE(loginCredential.done());
    login.cancel();
}

TEST_F(ThirdPartyAuthServiceTest, ProviderFailuresReadAsToasts)
{
    struct Case
    {
        const char *name;
        const char *provider;
        // Runs before the attempt starts, while answer runs once the request is out; a null
        // function skips that step.
        std::function<void(ScriptedSdk &)> script;
        std::function<void(ScriptedSdk &)> answer;
        QString message;
    };
    // The refused wechat row carries a code along with its error, and the error must win. An empty
    // code and no code at all are both failures. The later douyin rows also rely on the refused
    // registration of the first row being tried again.
    const std::vector<Case> cases = {
        {"registration refused", "douyin", [](ScriptedSdk &s) { s.registers = false; }, nullptr,
         QStringLiteral("登录服务暂不可用，请稍后重试")},
        {"wechat missing", "weixin", [](ScriptedSdk &s) { s.installed = false; }, nullptr,
         QStringLiteral("手机暂未安装微信，请选择其他登录方式")},
        {"wechat cannot be opened", "weixin", [](ScriptedSdk &s) { s.opens = false; }, nullptr,
         QStringLiteral("无法唤起微信授权")},
        {"wechat refused", "weixin", nullptr,
         [](ScriptedSdk &s) { s.answerLast(QStringLiteral("c"), -2); },
         QStringLiteral("用户取消或微信授权失败")},
        {"wechat without code", "weixin", nullptr, [](ScriptedSdk &s) { s.answerLast(QString()); },
         QStringLiteral("微信未返回授权码")},
        {"douyin bridge broke", "douyin", [](ScriptedSdk &s) { s.bridgeFails = true; }, nullptr,
         QStringLiteral("抖音授权失败，请稍后重试")},
        {"douyin without code", "douyin", nullptr,
         [](ScriptedSdk &s) { s.answerLast(std::nullopt); },
         QStringLiteral("用户取消或抖音授权失败")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSdk &sdk = QLatin1String(c.provider) == QLatin1String("weixin") ? *weixin : *douyin;
        // Resets the object in place, because the service holds a pointer to it and would not see
        // a replacement. The reset also clears the clock, which is why it is set again at once.
        sdk = ScriptedSdk();
        sdk.clock = clock;
        if (c.script)
            c.script(sdk);
        TaskProbe<ThirdPartyCredential> credential(
            service->startLoginAuthorization(QString::fromLatin1(c.provider)).credential());
        advance(0ms);
        if (c.answer)
            c.answer(sdk);
        advance(0ms);
        EXPECT_EQ(failureText(credential), c.message);
        EXPECT_FALSE(service->hasActiveAttempt());
        EXPECT_TRUE(sdk.listeners.isEmpty());
    }
}

TEST_F(ThirdPartyAuthServiceTest, AFailedInitialisationIsTriedAgain)
{
    weixin->registrationHangs = true;
    TaskProbe<ThirdPartyCredential> first(
        service->startLoginAuthorization(QStringLiteral("weixin")).credential());
    // Long enough to reach the service's own bound on registration, while the scripted one sleeps
    // on for the rest of its 24 hours.
    advance(5s);
    EXPECT_EQ(failureText(first), QStringLiteral("登录服务暂不可用，请稍后重试"));
    EXPECT_TRUE(weixin->states.isEmpty());

    weixin->registrationHangs = false;
    TaskProbe<ThirdPartyCredential> second(
        service->startLoginAuthorization(QStringLiteral("weixin")).credential());
    advance(0ms);
    // Two calls show that the failure was not remembered; after a success the count stays at 1, as
    // the first test checks.
    EXPECT_EQ(weixin->registrations, 2);
    weixin->answerLast(QStringLiteral("ok"));
    advance(0ms);
    EXPECT_EQ(second.value().payload["authorization_code"], "ok");
}

TEST_F(ThirdPartyAuthServiceTest, UnconfiguredProvidersFailAtOnce)
{
    for (const char *provider : {"apple", "qq", ""}) {
        SCOPED_TRACE(provider);
        EXPECT_EQ(startFailure(*service, QString::fromLatin1(provider)),
                  QStringLiteral("该登录方式尚未完成配置"));
        // The linking route reports the same failure through its task and not by throwing at the
        // call. The clock is not advanced, so the failure has to be there at once.
        TaskProbe<ThirdPartyCredential> linking(service->authorize(QString::fromLatin1(provider)));
        EXPECT_EQ(failureText(linking), QStringLiteral("该登录方式尚未完成配置"));
    }
    EXPECT_FALSE(service->hasActiveAttempt());
}

TEST(ThirdPartyAuthOnThisPlatform, OffersNothingAndFailsEveryAttemptPlainly)
{
    TestEngine engine;
    auto clock = std::make_shared<VirtualClock>();
    // Only the messenger and the clock are replaced, so availability and the service come from the
    // application's own wiring.
    ProviderContainer container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                                 clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock))});
    auto subscription = container.listen(thirdPartyLoginAvailabilityProvider,
                                         [](const AsyncValue<QStringList> &) {});
    const QStringList offered =
        runTask(container.read(thirdPartyLoginAvailabilityProvider.future()).result());
    EXPECT_TRUE(offered.isEmpty());

    const auto service = container.read(thirdPartyAuthServiceProvider);
    for (const char *provider : {"apple", "weixin", "douyin"}) {
        SCOPED_TRACE(provider);
        EXPECT_FALSE(runTask(service->isAppInstalled(QString::fromLatin1(provider))));
        TaskProbe<ThirdPartyCredential> attempt(service->authorize(QString::fromLatin1(provider)));
        advanceClock(*clock, 0ms);
        EXPECT_EQ(failureText(attempt), QStringLiteral("该登录方式尚未完成配置"));
    }

    // Configured anyway, WeChat fails where its plug-in would register.
    ThirdPartyAuthService::Dependencies deps;
    deps.config.weixinAppId = QStringLiteral("wx-app");
    // Nothing on this engine registers the app for the channel SDK, so the attempt gets past the
    // configuration check and ends with the text of a failed registration instead.
    deps.weixin = std::make_shared<ChannelOutsideSignInSdk>(
        engine.messenger(), ChannelOutsideSignInSdk::weixinChannel());
    deps.clock = clock;
    auto configured = ThirdPartyAuthService::create(std::move(deps));
    TaskProbe<ThirdPartyCredential> attempt(configured->authorize(QStringLiteral("weixin")));
    advanceClock(*clock, 0ms);
    EXPECT_EQ(failureText(attempt), QStringLiteral("登录服务暂不可用，请稍后重试"));
}
