#pragma once

#include "app/pages/discover/discover_page.h"
#include "app/pages/discover/discover_row_widget.h"
#include "app/pages/discover/discover_tab_list.h"
#include "app/services/offline/primary_page_cache.h"
#include "app/session/secure_session_persistence.h"
#include "app/stores/shell/primary_tab_swipe_controller.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/router.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"

#include <QPointer>
#include <memory>
#include <optional>

namespace orvat::test {

inline const QString kDiscovery = QStringLiteral("/api/v1/feeds/discovery");
inline const QString kFollowing = QStringLiteral("/api/v1/feeds/following");
inline const QString kCommunities = QStringLiteral("/api/v1/communities");
inline const QString kMyCommunities = QStringLiteral("/api/v1/me/communities");

// A post of the feeds as the service sends it.
nlohmann::json discoverPost(qint64 id, qint64 authorId, const char *author,
                            const char *title = "标题");
nlohmann::json discoverCommunity(qint64 id, const char *name, bool joined);
nlohmann::json discoverPage(const nlohmann::json &items, bool hasMore = false);

// The discover tab at "/discover" in a window over a loopback service,
// signed in as user 42, inside the shell's swipe scope, with label pages for
// the places it leads to. With `remembered`, the display cache is on and
// holds it as the sub-tab shown last; otherwise it is off, as it ships.
class DiscoverScreen
{
public:
    // Runs once the container is up, before the page is built.
    using BeforePage = std::function<void(DiscoverScreen &)>;

    explicit DiscoverScreen(std::optional<QString> remembered = std::nullopt,
                            BeforePage beforePage = {}, QSize size = QSize(390, 760));
    ~DiscoverScreen();

    ProviderContainer &container() { return *m_container; }
    DiscoverPage *page() const;
    QWidget &window() { return *m_window; }
    // The location shown: a label page's text, or the router's location.
    QString location() const;
    int selectedTab();
    DiscoverTabList *list(int tab) const { return page()->tabList(tab); }
    // The pooled rows of `tab` in view, top to bottom.
    QList<DiscoverRowWidget *> rows(int tab) const;
    QList<DiscoverRowWidget *> rowsNamed(int tab, const QString &objectName) const;
    // Titles and texts of the rows of `tab` as the list holds them (all, not only those in view).
    QStringList rowSummary(int tab) const;

    void settle();
    void advance(std::chrono::milliseconds by);

    TestEngine engine;
    std::shared_ptr<VirtualClock> clock;
    FakeRestServer server;
    std::shared_ptr<SecureSessionPersistence> persistence;
    PrimaryTabSwipeController swipes;
    QList<std::pair<int, PrimaryTabSwipeDirection>> shellSwipes;

    nlohmann::json discovery;
    nlohmann::json following;
    nlohmann::json communities;
    nlohmann::json joined;

private:
    void serve();

    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    QPointer<Router> m_router;
};

} // namespace orvat::test
