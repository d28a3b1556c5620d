#include "bench_client.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/main/app_wiring.h"
#include "app/services/im/im_chat_client_provider.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "bench_figures.h"
#include "engine/engine_host.h"
#include "engine/plugin_registry.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/widgets/provider_scope.h"
#include "imsdk/sdk/im_sdk_factory.h"
#include "imsdk/sdk/v2tim_manager.h"
#include "memory_keychain.h"
#include "runner/generated_plugin_registrant.h"
#include "standin_server.h"

namespace orvat::bench {

BenchClient::BenchClient(standin::StandinServer &server, const AuthTokenSnapshot &tokens,
                         QSize size, std::vector<Override> extra)
{
    m_engine = std::make_unique<EngineHost>();
    registerGeneratedPlugins(*m_engine->pluginRegistry());
    m_keychain = std::make_unique<MemoryKeychain>();
    m_keychain->install(m_engine->messenger());
    EngineHost &engine = *m_engine;
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    // The SDK is given the clock by reference, so the deleter holds a share of it to keep it alive
    // until the manager is deleted.
    std::shared_ptr<V2TIMManager> sdk(
        createInProcessImSdk(server.imService(), *clock, QStringLiteral("desktop")).release(),
        [clock](V2TIMManager *manager) { delete manager; });
    // Held weakly, so this object does not prolong the SDK's life and the destructor can see when
    // the last owner is gone.
    m_sdk = sdk;
    std::vector<Override> overrides{
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        platformLogProvider.overrideWithValue(engine.log()),
        appLifecycleProvider.overrideWithValue(engine.lifecycle()),
        clockProvider.overrideWithValue(clock),
        apiBaseUrlProvider.overrideWithValue(server.apiBaseUrl()),
        sessionPersistenceProvider.overrideWithValue(std::static_pointer_cast<SessionPersistence>(
            std::make_shared<MemorySessionPersistence>())),
        initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(tokens)),
        imSdkManagerProvider.overrideWithValue(sdk),
    };
    for (Override &part : extra)
        overrides.push_back(std::move(part));
    for (Override &part : appWiring())
        overrides.push_back(std::move(part));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    // Blocks until the preferences are open, so no page is built before that.
    QCoro::waitFor(m_container->read(preferencesProvider).open());
    m_window = std::make_unique<ProviderScope>(*m_container);
    m_window->resize(size);
    m_window->show();
}

BenchClient::~BenchClient()
{
    m_window.reset();
    m_container.reset();
    // Tasks still holding the SDK need the event loop to finish; after five seconds teardown goes
    // on regardless.
    runUntil([this] { return m_sdk.expired(); }, std::chrono::seconds(5));
    // Goes before the keychain member, whose handler the messenger may call.
    m_engine.reset();
}

void BenchClient::show(QWidget *page)
{
    m_window->setChild(page);
}

} // namespace orvat::bench
