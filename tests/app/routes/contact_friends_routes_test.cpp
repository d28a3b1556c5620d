// The address-book page in the app's own routes: what this desktop shows,
// and the add-friend entry that leads there where a platform reads contacts.

#include "app/api/client/network_client_provider.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/friend/add_friend_page.h"
#include "app/pages/friend/contact_friends_page.h"
#include "app/routes/router_ref.h"
#include "app/services/friend/friend_contact_service.h"
#include "app/session/session_store.h"
#include "app/stores/intro/intro_guide_store.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// With entry_home as the next step the redirect lets this account reach the app's pages; with
// complete_profile it would be held at /onboarding/profile.
const AuthTokenSnapshot kSignedIn{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")};

// The app's routes over a loopback service, signed in, their pages on screen.
class ContactFriendsRoutesTest : public VirtualClockTest
{
protected:
    // Builds the container from the fixed overrides plus the test's own, then puts the router's
    // pages into a visible host. It must run before shown() or router is used, as host and router
    // are null until then.
    void start(std::vector<Override> extra = {})
    {
        applyAppTheme();
        // Registered before the router exists, so the add-friend page's request for
        // recommendations finds an empty list with no further page.
        server.on("GET", QStringLiteral("/api/v1/friend_recommendations"),
                  FakeReply::envelope({{"items", nlohmann::json::array()},
                                       {"next_cursor", nullptr},
                                       {"has_more", false}}));
        // The clock goes in through shared_ptr's aliasing constructor with an empty owner, so it
        // points at the fixture's clock without ever deleting it. Guide version 1 counts as seen;
        // with 0 the redirect would lead to /intro.
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            initialAuthTokensProvider.overrideWithValue(
                std::optional<AuthTokenSnapshot>(kSignedIn)),
            initialIntroGuideVersionProvider.overrideWithValue(1),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
        };
        // The vector was taken by value, so its elements can be moved out without touching the
        // caller's.
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        host = std::make_unique<ProviderScope>(*container);
        // Sized before it is shown, so the pages are laid out at the size the snapshots use.
        host->resize(420, 760);
        host->show();
        // Holding the shared pointer keeps the AppRouter alive for as long as the raw router
        // pointer taken from it is in use.
        app = container->read(routerRefProvider);
        router = app->router();
        host->setChild(new RouterView(router, host.get()));
        settle();
    }

    // Takes the pages down while the router and the container still exist. Left to member order,
    // app would be released before host, since it is declared after it.
    ~ContactFriendsRoutesTest() override { host.reset(); }

    // Polls until a page of this type is visible under the host. Each poll moves the virtual clock
    // on by 50 ms, because timers on that clock stand still otherwise. The result is what the last
    // poll found, null if there was no such page.
    template <typename Page> Page *shown()
    {
        Page *page = nullptr;
        waitUntil([&] {
            advance(std::chrono::milliseconds(50));
            page = host->findChild<Page *>();
            return page && page->isVisible();
        });
        return page;
    }

    // The engine and the server come before the container, so they outlive it: its overrides hold
    // the engine's messenger and the server's address.
    TestEngine engine;
    FakeRestServer server;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ProviderScope> host;
    std::shared_ptr<AppRouter> app;
    Router *router = nullptr;
};

TEST_F(ContactFriendsRoutesTest, OnThisDesktopThePageOnlySaysSearchInstead)
{
    start();
    router->go(QStringLiteral("/friends/add"));
    auto *addFriend = shown<AddFriendPage>();
    ASSERT_TRUE(addFriend);
    // The lookup by object name would find a hidden row too, so null means the entry was never
    // built, not just hidden.
    EXPECT_EQ(addFriend->findChild<QWidget *>(QStringLiteral("friend_contacts_entry")), nullptr);

    router->go(QStringLiteral("/friends/contacts"));
    auto *page = shown<ContactFriendsPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(router->currentState()->name, QStringLiteral("friend-contacts"));
    EXPECT_FALSE(page->matchingAvailable());
    EXPECT_EQ(page->unsupportedText(),
              QStringLiteral("当前平台暂不支持通讯录匹配，请使用搜索添加好友"));
    // Only that text under the title: no scan, no results, no settings.
    EXPECT_EQ(page->scanButton(), nullptr);
    // Searches the widget tree itself, so a scan button that the accessor did not report would
    // still be found.
    EXPECT_TRUE(
        page->findChildren<QPushButton *>(QStringLiteral("contact_friends_scan")).isEmpty());
    QStringList texts;
    // Visibility is asked relative to the page, so the state of the windows above it does not
    // matter. The full list is compared, in child order, so an extra label or a changed title
    // breaks the test as well.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->isVisibleTo(page) && !label->text().isEmpty())
            texts << label->text();
    }
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("通讯录好友"),
                           QStringLiteral("当前平台暂不支持通讯录匹配，请使用搜索添加好友")}));
    // The server's log covers the whole test, the visit to the add-friend page included, so a
    // contact request from either page would show here.
    for (const RecordedRequest &request : server.requests())
        EXPECT_FALSE(request.path.contains(QStringLiteral("contact")))
            << "nothing is matched: " << request.path.toStdString();
    saveSnapshots(*host, QStringLiteral("contact_friends_desktop"));
}

TEST_F(ContactFriendsRoutesTest, WhereContactsCanBeReadTheAddFriendEntryOpensTheMatchingPage)
{
    // Stands in for a platform that can read contacts; the rest of the setup is the same as in the
    // desktop test.
    start({friendContactMatchingAvailableProvider.overrideWithValue(true)});
    router->go(QStringLiteral("/friends/add"));
    auto *addFriend = shown<AddFriendPage>();
    ASSERT_TRUE(addFriend);
    auto *entry = addFriend->findChild<MineSettingRow *>(QStringLiteral("friend_contacts_entry"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title(), QStringLiteral("从通讯录添加"));

    entry->click();
    auto *page = shown<ContactFriendsPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(router->location(), QStringLiteral("/friends/contacts"));
    EXPECT_TRUE(router->canPop()) << "pushed over the add-friend page";
    EXPECT_TRUE(page->matchingAvailable());
    // A null QString compares equal to an empty one, so this accepts either.
    EXPECT_EQ(page->unsupportedText(), QString());
    ASSERT_TRUE(page->scanButton());
    EXPECT_EQ(page->scanButton()->text(), QStringLiteral("查找通讯录好友"));
    EXPECT_TRUE(page->statusText().isEmpty()) << "no status before a read";
}

} // namespace
