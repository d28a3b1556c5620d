#pragma once

#include "app/session/secure_session_persistence.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace orvat::test {

// The invite page in a window like the app's: a loopback service, signed in
// as user 42 (also the current user), a virtual clock, and a label page at
// "/home" under the page the test opens.
class InviteScreen
{
public:
    // `prepare` runs before the page opens (to answer its first requests).
    explicit InviteScreen(QString location, std::function<void(InviteScreen &)> prepare = {},
                          QSize size = {420, 760});
    ~InviteScreen();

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
    bool waitFor(const std::function<bool()> &done);
    void settle();
    // Moves the virtual clock (debounces, toasts) and runs what it woke.
    void advance(std::chrono::milliseconds by);

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

// Service records as the loopback service sends them.
nlohmann::json groupDetailJson(qint64 id, const std::string &role, qint64 limit, qint64 count);
nlohmann::json managedGroupJson(qint64 id, const std::string &name, qint64 members);
nlohmann::json friendsPageJson(std::initializer_list<qint64> ids, bool hasMore = false,
                               nlohmann::json next = nullptr);
nlohmann::json emptyPageJson();

} // namespace orvat::test
