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

// The friend pages in a window over a world like the app's: a loopback
// service (the message centre's counters answered), signed in as user 42,
// a virtual clock, the friend relationship synchronisation counted, and a
// label page at "/home" under the page the test opens.
class FriendScreen
{
public:
    // `prepare` runs before the page opens (to queue its first replies).
    explicit FriendScreen(QString location, std::function<void(FriendScreen &)> prepare = {},
                          QSize size = {420, 760});
    ~FriendScreen();

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock;
    FakeRestServer server;
    std::shared_ptr<SecureSessionPersistence> persistence;
    int relationshipSyncs = 0;

    ProviderContainer &container() { return *m_container; }
    Router &router() { return *m_router; }
    QWidget &window() { return *m_window; }
    template <typename Page> Page *page() const { return m_window->findChild<Page *>(); }

    QString toast() const;
    // Runs the event loop until `done` holds (replies of the loopback service).
    bool waitFor(const std::function<bool()> &done);
    void settle();
    // Lets a toast run out and the action guards pass.
    void advance(std::chrono::milliseconds by);

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

// Service records as the loopback service sends them.
nlohmann::json candidateJson(qint64 id, const std::string &nickname, const std::string &state,
                             std::optional<qint64> pendingRequestId = std::nullopt);
nlohmann::json requestJson(qint64 id, qint64 requester, qint64 receiver,
                           const std::string &nickname, const std::string &status,
                           const std::string &message = {});
nlohmann::json pageOf(nlohmann::json items);

} // namespace orvat::test
