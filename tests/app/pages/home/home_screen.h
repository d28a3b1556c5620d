#pragma once

#include "app/pages/home/home_page.h"
#include "app/session/secure_session_persistence.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace orvat::test {

inline const QString kHome = QStringLiteral("/api/v1/home");

// The service's answers to GET /home, built small.
nlohmann::json homeBanner(qint64 id, const char *title, const char *type,
                          std::optional<qint64> creatorId = std::nullopt,
                          std::optional<qint64> activityId = std::nullopt,
                          const char *value = nullptr);
nlohmann::json homeCreator(qint64 id, const char *name, bool following = false,
                           qint64 followers = 10);
nlohmann::json homePost(qint64 id, qint64 creatorId, const char *author, const char *title);
// "美食" and "旅行" besides "推荐", two banners, one operation, two
// creators and three posts.
nlohmann::json homePayload();
// Everything empty but the categories.
nlohmann::json emptyHomePayload();

// The home tab at "/home" in a window over a loopback service, signed in as
// user 42 (creator 7 of their own), with label pages for the places it
// leads to. The display cache is off, as it ships.
class HomeScreen
{
public:
    using BeforePage = std::function<void(HomeScreen &)>;

    explicit HomeScreen(BeforePage beforePage = {}, QSize size = QSize(390, 760));
    ~HomeScreen();

    ProviderContainer &container() { return *m_container; }
    HomePage *page() const;
    QWidget &window() { return *m_window; }
    // The location shown: a label page's text, or the router's location.
    QString location() const;
    // Links the banner opener was asked to open, and its answer.
    QList<std::optional<QString>> openedLinks;
    bool linkOpens = true;

    void settle();
    void advance(std::chrono::milliseconds by);

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock;
    FakeRestServer server;
    std::shared_ptr<SecureSessionPersistence> persistence;
    nlohmann::json home;

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

} // namespace orvat::test
