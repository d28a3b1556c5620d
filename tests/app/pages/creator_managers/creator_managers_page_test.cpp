// "设置管理员" and "社区管理" against a loopback service: the full quota, the
// received side alone for a non-creator, the buttons of each tile, the
// invitation sheet's list and "内容管理" of a managed creator.
#include "app/pages/creator_managers/creator_managers_page.h"
#include "app/pages/creator_managers/delegation_tile.h"
#include "app/pages/creator_managers/manager_invite_sheet.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// Builds the managers page behind a router, feeds it canned delegation lists and reads back the
// widgets it makes. ManagersScreen takes one reply for the owned list and one for the received
// list, then opens a location. Two of its routes build the same page with a different flag, so the
// location picks the mode. The page fills itself asynchronously, so loaded() has to succeed before
// a tile is used.
const QString kOwned = QStringLiteral("/api/v1/me/creator-managers");
const QString kReceived = QStringLiteral("/api/v1/me/creator-manager-invitations");

// The other ids are derived from the delegation's own, so a test can tell which one a value came
// from: id 4 gives creator 3004 and manager 104.
json delegation(qint64 id, const char *status, const char *creator = "星河旅人")
{
    return {{"id", id},
            {"creator_id", 3000 + id},
            {"creator_name", creator},
            {"manager_user_id", 100 + id},
            {"manager_nickname", "阿青"},
            {"status", status},
            {"version", 1},
            {"expires_at", "2026-12-20T04:05:00Z"}};
}

class ManagersScreen : public test::RoutedPageScreen
{
public:
    ManagersScreen(const QString &location, FakeReply owned, FakeReply received)
    {
        build(
            {},
            [](ProviderContainer &c) {
                // The builders keep a reference to the container, so it must outlive the routes.
                // False gives the owner's mode, true the managed one. The content route is a bare
                // label, because the test needs a place to land and not a working page.
                return std::vector<RouteEntry>{
                    Route{
                        .path = QStringLiteral("/mine/creator-managers"),
                        .builder =
                            [&c](const RouteState &) { return new CreatorManagersPage(c, false); }},
                    Route{
                        .path = QStringLiteral("/mine/community-management"),
                        .builder =
                            [&c](const RouteState &) { return new CreatorManagersPage(c, true); }},
                    Route{.path = QStringLiteral("/mine/creator-content-management"),
                          .builder = [](const RouteState &) { return new QLabel("内容管理"); }},
                };
            },
            QSize(400, 760));
        open(location, [this, owned, received] {
            server.on("GET", kOwned, owned);
            server.on("GET", kReceived, received);
        });
    }
    // This body runs before the base class is destroyed, so the server is already holding requests
    // while the page is taken down.
    ~ManagersScreen() override { server.holdEverything(); }

    CreatorManagersPage *managers() const { return page<CreatorManagersPage>(); }
    bool loaded()
    {
        // managers() is null until the route has built its page, so the pointer is tested before
        // the state.
        return waitFor([&] { return managers() && !managers()->state().loading(); });
    }
};

// Both lists use this shape. With the quota fixed at 3, three owned items fill it.
FakeReply dashboard(json items)
{
    return FakeReply::envelope({{"items", std::move(items)}, {"max_managers", 3}});
}

TEST(CreatorManagersPage, AFullQuotaShowsItsNoteAndDisablesInviting)
{
    // One active and two pending make 1 + 2 = 3, the whole quota, so pending invitations have to
    // count for the button to be disabled. The received one has an id of its own, 9, because
    // tile() finds tiles of both sections by id.
    ManagersScreen screen(QStringLiteral("/mine/creator-managers"),
                          dashboard(json::array({delegation(1, "active"), delegation(2, "pending"),
                                                 delegation(3, "pending")})),
                          dashboard(json::array({delegation(9, "pending", "山野来信")})));
    ASSERT_TRUE(screen.loaded());
    CreatorManagersPage &page = *screen.managers();
    ASSERT_NE(page.quotaNote(), nullptr);
    EXPECT_EQ(page.quotaNote()->text(), QStringLiteral("管理员名额已满，待接受邀请也占用名额"));
    ASSERT_NE(page.addButton(), nullptr);
    EXPECT_FALSE(page.addButton()->isEnabled());
    EXPECT_EQ(page.addButton()->objectName(), QStringLiteral("creator-manager-add"));

    DelegationTile *active = page.tile(1);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->badge()->text(), QStringLiteral("已生效"));
    EXPECT_NE(active->button(QStringLiteral("移除")), nullptr);
    DelegationTile *pending = page.tile(2);
    EXPECT_EQ(pending->badge()->text(), QStringLiteral("等待接受"));
    EXPECT_NE(pending->button(QStringLiteral("撤回")), nullptr);
    // Compares the date and the space after it and leaves the time of day open.
    EXPECT_TRUE(pending->expiryLabel()->text().startsWith(QStringLiteral("到期：2026-12-20 ")));
    DelegationTile *received = page.tile(9);
    // A received tile is named after the creator; the manager's nickname is the same in every
    // delegation here.
    EXPECT_EQ(received->nameLabel()->text(), QStringLiteral("山野来信"));
    EXPECT_NE(received->button(QStringLiteral("接受")), nullptr);
    EXPECT_NE(received->button(QStringLiteral("拒绝")), nullptr);
    test::saveSnapshots(screen.window(), QStringLiteral("creator_managers_owner"));
}

TEST(CreatorManagersPage, ANonCreatorSeesOnlyTheReceivedSection)
{
    // The owned list is refused with 403 while the received one succeeds empty. The refusal has to
    // remove the owner's side without becoming a page error.
    ManagersScreen screen(
        QStringLiteral("/mine/creator-managers"),
        FakeReply::envelope(nullptr, 40303, QStringLiteral("仅创作者可以设置管理员"), 403),
        dashboard(json::array()));
    ASSERT_TRUE(screen.loaded());
    EXPECT_EQ(screen.managers()->addButton(), nullptr);
    EXPECT_FALSE(screen.managers()->state().error().has_value());
    // findChildren also returns hidden labels, hence the visibility test.
    EXPECT_TRUE(screen.waitFor([&] {
        const QList<QLabel *> labels = screen.window().findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->isVisible() &&
                   label->text() == QStringLiteral("暂无管理员邀请或受托创作者");
        });
    }));
}

TEST(CreatorManagersPage, ManagedModeSplitsActiveAndPendingAndOpensContentManagement)
{
    // The owned list has an answer here too, though the count below expects no request for it.
    ManagersScreen screen(QStringLiteral("/mine/community-management"), dashboard(json::array()),
                          dashboard(json::array({delegation(4, "active"), delegation(5, "pending"),
                                                 delegation(6, "pending")})));
    ASSERT_TRUE(screen.loaded());
    CreatorManagersPage &page = *screen.managers();
    EXPECT_EQ(screen.server.count("GET", kOwned), 0) << "managed mode reads only what it received";
    ASSERT_NE(page.tile(4), nullptr);
    EXPECT_EQ(page.tile(5), nullptr) << "pending ones are on the other tab";
    test::saveSnapshots(screen.window(), QStringLiteral("creator_managers_managed"));
    QPushButton *manage = page.tile(4)->button(QStringLiteral("内容管理"));
    ASSERT_NE(manage, nullptr);
    QTest::mouseClick(manage, Qt::LeftButton);
    // The prefix stops at the name, so its encoding in the query isn't pinned. 3004 shows that the
    // creator's id is passed on and not the delegation's 4.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location().startsWith(
            QStringLiteral("/mine/creator-content-management?creator_id=3004&creator_name="));
    })) << screen.router().location().toStdString();
}

} // namespace
} // namespace orvat
