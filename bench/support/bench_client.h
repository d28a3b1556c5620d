#pragma once

#include "app/session/auth_token_snapshot.h"

#include <QSize>
#include <memory>
#include <vector>

class QWidget;

namespace orvat {
class EngineHost;
class Override;
class ProviderContainer;
class ProviderScope;
class V2TIMManager;
namespace standin {
class StandinServer;
}
} // namespace orvat

namespace orvat::bench {

class MemoryKeychain;

// One start of the app signed in as `tokens` against the stand-in in this
// process: the engine with every plug-in, the app's own wiring, and a window
// of `size` the bench puts its page into. `overrides` come before the app's
// own wiring (a bench's fake repository).
class BenchClient
{
public:
    BenchClient(standin::StandinServer &server, const AuthTokenSnapshot &tokens, QSize size,
                std::vector<Override> overrides = {});
    ~BenchClient();
    BenchClient(const BenchClient &) = delete;
    BenchClient &operator=(const BenchClient &) = delete;

    ProviderContainer &container() { return *m_container; }
    ProviderScope &window() { return *m_window; }
    // The window takes `page`.
    void show(QWidget *page);

private:
    std::unique_ptr<EngineHost> m_engine;
    std::unique_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<ProviderScope> m_window;
    std::weak_ptr<V2TIMManager> m_sdk;
};

} // namespace orvat::bench
