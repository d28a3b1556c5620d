#pragma once

#include "app/api/im/im_session_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/services/im/im_connection_controller.h"
#include "app/services/im/im_session_repository_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "fake_im_chat_client.h"
#include "framework/async/virtual_clock.h"
#include "framework/crypto/base64.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QDateTime>
#include <deque>
#include <functional>
#include <memory>

namespace orvat::test {

// An access token whose payload names `sub`.
inline QString accessTokenFor(const QString &sub)
{
    const QString payload = Base64::encodeUrl(QStringLiteral(R"({"sub":"%1"})").arg(sub).toUtf8());
    return QStringLiteral("h.") + payload + QStringLiteral(".s");
}

inline AuthTokenSnapshot signedInAs(const QString &userId,
                                    const QString &nextStep = QStringLiteral("entry_home"))
{
    return AuthTokenSnapshot{accessTokenFor(userId), QStringLiteral("refresh-") + userId, nextStep,
                             userId};
}

// The IM session repository as a script: each request answers the next
// scripted result (after its delay), or by default a fresh session from
// `make`. Requests are logged with their virtual time.
class ScriptedImSessions final : public ImSessionRepository
{
public:
    struct Answer
    {
        std::chrono::milliseconds delay{0};
        std::exception_ptr error;
        std::optional<ImSession> session;
    };

    explicit ScriptedImSessions(std::shared_ptr<Clock> clock)
        : m_clock(std::move(clock))
    {}

    QCoro::Task<ImSession> createSession(ImSessionRefresh refresh) override
    {
        return answer(this, refresh);
    }

    // The session handed out when nothing is scripted: user "u42" of app 1400000001,
    // valid for `lifetime` from the request.
    std::function<ImSession()> make;
    std::chrono::seconds lifetime{std::chrono::hours(12)};
    std::deque<Answer> script;
    QList<std::pair<ImSessionRefresh, std::chrono::milliseconds>> requests;

    ImSession sessionExpiringAt(const QDateTime &expiry, const QString &sig = QStringLiteral("sig"))
    {
        ImSession session;
        session.sdkAppId = 1400000001;
        session.imUserId = QStringLiteral("u42");
        session.userSig = sig + QString::number(++m_issued);
        session.expiresAt = expiry;
        session.accountStatus = QStringLiteral("active");
        return session;
    }

private:
    static QCoro::Task<ImSession> answer(ScriptedImSessions *self, ImSessionRefresh refresh)
    {
        self->requests.append({refresh, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            self->m_clock->monotonic())});
        Answer next;
        if (!self->script.empty()) {
            next = self->script.front();
            self->script.pop_front();
        }
        if (next.delay.count() > 0)
            co_await self->m_clock->sleep(next.delay);
        if (next.error)
            std::rethrow_exception(next.error);
        if (next.session)
            co_return *next.session;
        if (self->make)
            co_return self->make();
        co_return self->sessionExpiringAt(self->m_clock->nowUtc().addSecs(self->lifetime.count()));
    }

    std::shared_ptr<Clock> m_clock;
    int m_issued = 0;
};

// A signed-in world for the IM services on a virtual clock: the session
// store, the scripted IM session repository and either a fake IM client or
// the SDK given by the test.
class ImTestWorld
{
public:
    ImTestWorld() = default;
    // On a clock shared with something made before the world (a simulated service).
    explicit ImTestWorld(std::shared_ptr<VirtualClock> sharedClock)
        : clock(std::move(sharedClock))
    {}

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    TestEngine engine;
    std::optional<AuthTokenSnapshot> initial = signedInAs(QStringLiteral("42"));
    std::shared_ptr<ScriptedImSessions> sessions = std::make_shared<ScriptedImSessions>(clock);
    std::shared_ptr<FakeImChatClient> client = std::make_shared<FakeImChatClient>(clock);
    // Set to run on a real SDK client instead of the fake one.
    std::shared_ptr<V2TIMManager> sdk;
    std::vector<Override> extra;
    // The connection's own tests leave the preference synchroniser out.
    bool realPreferenceSynchronizer = false;
    // Set to run the services on the app's own clock, which the container
    // alone owns, instead of `clock` (the fakes keep to `clock`).
    bool appClock = false;
    // Set to take the application's lifecycle from this host (one with a
    // window) instead of the test engine's.
    AppLifecycle *lifecycle = nullptr;

    ProviderContainer &container()
    {
        if (!m_container) {
            std::vector<Override> overrides{
                engineMessengerProvider.overrideWithValue(engine.messenger()),
                platformLogProvider.overrideWithValue(engine.host().log()),
                appLifecycleProvider.overrideWithValue(lifecycle ? lifecycle
                                                                 : engine.host().lifecycle()),
                sessionPersistenceProvider.overrideWithValue(
                    std::static_pointer_cast<SessionPersistence>(
                        std::make_shared<MemorySessionPersistence>())),
                initialAuthTokensProvider.overrideWithValue(initial),
                imSessionRepositoryProvider.overrideWith(
                    [this](Ref &) -> std::shared_ptr<ImSessionRepository> { return sessions; }),
            };
            if (!appClock)
                overrides.push_back(
                    clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)));
            if (sdk)
                overrides.push_back(imSdkManagerProvider.overrideWithValue(sdk));
            else
                overrides.push_back(imChatClientProvider.overrideWith(
                    [this](Ref &) -> std::shared_ptr<ImChatClient> { return client; }));
            if (!realPreferenceSynchronizer)
                overrides.push_back(imNotificationPreferenceSynchronizerProvider.overrideWith(
                    [](Ref &) -> std::shared_ptr<ImNotificationPreferenceSync> {
                        return std::make_shared<NoImNotificationPreferenceSync>();
                    }));
            for (auto &o : extra)
                overrides.push_back(o);
            m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        }
        return *m_container;
    }

    ImConnectionController &controller()
    {
        if (!m_keep.isActive())
            m_keep = container().listen(imConnectionStateProvider,
                                        [this](const ImConnectionState &s) { states.append(s); });
        return container().read(imConnectionStateProvider.notifier());
    }
    ImConnectionState state() { return container().read(imConnectionStateProvider); }
    SessionStore &store() { return container().read(sessionStoreProvider.notifier()); }

    void advance(std::chrono::milliseconds by) { advanceClock(*clock, by); }
    // Ends the container, as the app does when it closes.
    void tearDown()
    {
        m_keep = ProviderSubscription();
        m_container.reset();
    }
    QStringList recoveryLog() const { return engine.logMessages(QStringLiteral("im.recovery")); }

    QList<ImConnectionState> states;

private:
    std::unique_ptr<ProviderContainer> m_container;
    ProviderSubscription m_keep;
};

} // namespace orvat::test
