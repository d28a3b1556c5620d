#pragma once

#include "app/session/secure_session_persistence.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "framework/routing/router_config.h"
#include "framework/state/provider_container.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace orvat::test {

// Pages of the app in a window like the app's: a loopback service, signed in
// as user 42 with the IM connection idle (so the conversation list is never
// loaded), a virtual clock on 2026-12-16 15:30, and a label page at "/home"
// under the page the test opens. A screen of one area derives from it: it
// answers what its pages ask first, builds with its own overrides and
// routes, then opens.
class RoutedPageScreen
{
public:
    virtual ~RoutedPageScreen();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock;
    FakeRestServer server;
    std::shared_ptr<SecureSessionPersistence> persistence;

    ProviderContainer &container() { return *m_container; }
    Router &router() { return *m_router; }
    QWidget &window() { return *m_window; }
    template <typename Page> Page *page() const { return m_window->findChild<Page *>(); }

    // The toast on screen now, empty when none.
    QString toast() const;
    // Runs the event loop until `done` holds (replies of the loopback service).
    bool waitFor(const std::function<bool()> &done);
    void settle();
    // No REST reply is still on its way to the app.
    bool networkQuiet();
    // Moves the virtual clock (debounces, toasts, guards) and runs what it woke.
    void advance(std::chrono::milliseconds by);

protected:
    using Routes = std::function<std::vector<RouteEntry>(ProviderContainer &)>;

    RoutedPageScreen();
    // The container with `overrides` added to the common ones, and the window.
    void build(std::vector<Override> overrides, const Routes &routes, QSize size);
    // Runs `prepare`, then pushes `location`.
    void open(const QString &location, const std::function<void()> &prepare);

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

} // namespace orvat::test
