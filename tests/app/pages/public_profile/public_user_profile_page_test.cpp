// Another user's profile against a loopback service: what each relationship
// shows, the hand-over of a creator's profile, the error texts, show-all and
// a repeated post, a failed "加载更多" that says so and can be pressed again,
// and the page closing after a block.
#include "app/api/client/network_client_provider.h"
#include "app/api/profile/public_user_profile_repository.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/profile/chat_profile_friend_button.h"
#include "app/components/profile/user_relationship_menu.h"
#include "app/pages/public_profile/public_profile_list.h"
#include "app/pages/public_profile/public_profile_row_widget.h"
#include "app/pages/public_profile/public_profile_top.h"
#include "app/pages/public_profile/public_user_profile_header.h"
#include "app/pages/public_profile/public_user_profile_page.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The tests' page locations and the served profile all use id 7, so these two paths match what the
// page asks for. A test that opens another user needs its own handlers.
const QString kProfile = QStringLiteral("/api/v1/users/7/profile");
const QString kPosts = QStringLiteral("/api/v1/users/7/posts");

// Id and title number are all that differ between two posts. Calling this twice with 2 therefore
// yields the same post again, which is how the repeated post comes about.
json post(qint64 id)
{
    return {{"id", id},
            {"title", QStringLiteral("湖边的第%1天").arg(id).toStdString()},
            {"content_preview", "清晨的雾还没有散，湖面像一面镜子。"},
            {"published_at", "2026-12-16T05:00:00Z"}};
}

// The profile the service answers for user 7, and its posts' pages.
struct ProfileWorld
{
    // The state also decides the direct chat in the reply: "friend" sets can_start and gives the
    // target im7, and other values leave the chat closed with an empty target.
    std::string state = "none";
    std::string sourceLabel;
    // With null the page stays and shows the profile; an id makes it hand over to that creator's
    // page.
    json creatorId = nullptr;
    // These posts travel inside the profile reply, so the page can list them before it asks the
    // posts path for anything.
    json recent = json::array({post(1), post(2)});
    // True also puts the cursor "c1" into the reply, so the flag and the cursor cannot disagree.
    bool hasMore = false;
    // When set, this reply wins over the built profile. Resetting it brings the built one back for
    // the next request, which lets a reload succeed after a failure.
    std::optional<FakeReply> profileReply;
    std::optional<FakeReply> postsReply;

    FakeReply profile() const
    {
        if (profileReply)
            return *profileReply;
        return FakeReply::envelope(
            {{"id", 7},
             {"nickname", "林间晚风"},
             {"bio", "周末在山里走走，平时写写代码。"},
             {"tags", {{{"name", "徒步"}}, {{"name", "摄影"}}, {{"name", "露营"}}}},
             {"public_user_code", "u7"},
             {"avatar_url", ""},
             {"creator_id", creatorId},
             {"post_count", 12},
             {"public_group_count", 3},
             {"relationship", {{"state", state}, {"source_label", sourceLabel}}},
             {"direct_chat",
              {{"can_start", state == "friend"},
               {"target", state == "friend" ? json{{"im_user_id", "im7"}} : json::object()}}},
             {"recent_posts",
              {{"items", recent}, {"has_more", hasMore}, {"next_cursor", hasMore ? "c1" : ""}}}});
    }
};

// A post read that fails with something other than the client's exception.
class FailingPosts final : public PublicUserProfileRepository
{
public:
    // Wraps a working repository so that the profile still loads and the page gets as far as
    // asking for more posts.
    explicit FailingPosts(std::shared_ptr<PublicUserProfileRepository> real)
        : m_real(std::move(real))
    {}
    QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override
    {
        return m_real->fetchProfile(userId);
    }
    // User and cursor are ignored, since each call fails the same way without sending a request.
    QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64, std::optional<QString>) override
    {
        return fail();
    }

private:
    // A coroutine, so the exception is kept in the task and thrown where the caller awaits it, as
    // with a real failed read.
    static QCoro::Task<CursorPage<FeedPost>> fail()
    {
        throw std::runtime_error("disk full");
        // Never reached, but it makes this function a coroutine. Without it the throw would leave
        // fetchPosts directly, before a task exists.
        co_return {};
    }
    std::shared_ptr<PublicUserProfileRepository> m_real;
};

// The pointer is taken by value and lives in the coroutine's frame, so a router that is already
// gone is noticed and nothing is pushed.
QCoro::Task<> cover(QPointer<Router> router)
{
    if (router)
        co_await router->push(QStringLiteral("/posts/1"));
}

// Stands in for the pages a profile leads to: the text holds the address and the object name the
// route pattern, so no real page has to load.
QWidget *labelPage(const RouteState &state)
{
    auto *label = new QLabel(state.uri);
    label->setObjectName(state.pattern);
    return label;
}

class ProfileScreen : public test::RoutedPageScreen
{
public:
    // The order matters: the world is prepared before the page opens, so the first profile request
    // already gets the case's answer. A relationship set after construction would come too late
    // for that first load.
    explicit ProfileScreen(const QString &location,
                           const std::function<void(ProfileWorld &)> &prepare = {},
                           std::vector<Override> overrides = {})
        : world(std::make_shared<ProfileWorld>())
    {
        if (prepare)
            prepare(*world);
        build(
            std::move(overrides),
            [](ProviderContainer &c) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/users/:user_id/profile"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // The flag is true for "from=chat" alone. A missing or different
                                  // value opens the profile as from elsewhere, which changes the
                                  // address a creator's profile hands over to.
                                  return new PublicUserProfilePage(
                                      c,
                                      state.pathParameter(QStringLiteral("user_id"))->toLongLong(),
                                      state.queryParameter(QStringLiteral("from")) ==
                                          QStringLiteral("chat"));
                              }},
                    Route{.path = QStringLiteral("/creators/:creator_id"), .builder = labelPage},
                    Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage},
                    Route{.path = QStringLiteral("/conversations/:kind/:id"), .builder = labelPage},
                };
            },
            QSize(390, 760));
        // The handlers share ownership of the world instead of reaching through the screen. The
        // base class's server outlives this class's members during destruction, and its handlers
        // must not be left with a dead world.
        std::shared_ptr<ProfileWorld> shared = world;
        open(location, [this, shared] {
            // The reply is built at request time, so changes a test makes to the world after
            // opening show up in the next load.
            server.on("GET", kProfile,
                      [shared](const RecordedRequest &) { return shared->profile(); });
            // The built page starts with post 2, which the profile's recent posts end with, and it
            // says there is nothing further. The cursor sent is not looked at.
            server.on("GET", kPosts, [shared](const RecordedRequest &) {
                if (shared->postsReply)
                    return *shared->postsReply;
                return FakeReply::envelope(
                    {{"items", {post(2), post(3)}}, {"has_more", false}, {"next_cursor", ""}});
            });
            server.on("GET", QStringLiteral("/api/v1/friend_candidates"),
                      FakeReply::envelope({{"items", json::array()}}));
        });
    }

    // Called here because this body runs before the base class is destroyed, while its server
    // still exists.
    ~ProfileScreen() override { server.holdEverything(); }

    PublicUserProfilePage *profile() const { return page<PublicUserProfilePage>(); }
    // True means that loading has ended, and an error view counts too. Tests that need the profile
    // must still check for content, as the page's parts may otherwise be missing.
    bool shown()
    {
        return waitFor([&] {
            return profile() && profile()->shown() != PublicUserProfilePage::Shown::loading;
        });
    }
    // Gives an empty list while there is no page or no list, so it can be polled before loading
    // ends.
    QList<PublicProfileRowWidget *> rows() const
    {
        return profile() && profile()->list() ? profile()->list()->shownRows()
                                              : QList<PublicProfileRowWidget *>();
    }
    // Finds the row by its button, not its position, and returns null when no row has one. Look it
    // up again after a change instead of keeping the pointer.
    PublicProfileRowWidget *moreRow() const
    {
        for (PublicProfileRowWidget *row : rows())
            if (row->moreButton())
                return row;
        return nullptr;
    }

    // Kept public so that a test can change the next answer while the page is open.
    std::shared_ptr<ProfileWorld> world;
};

TEST(PublicUserProfilePage, EachRelationshipShowsItsOwnActions)
{
    struct Case
    {
        // A case pairs what the service says with the parts that must appear: menu, message
        // button, chip and friend bar.
        const char *state;
        const char *source;
        bool menu;
        bool actions;
        const char *chip; // empty: hidden
        bool bar;
        // Null skips the pictures, as for one's own profile.
        const char *shot;
    };
    const Case cases[] = {
        {"self", "", false, false, "", false, nullptr},
        {"friend", "好友", true, true, "已是好友", false, "public_profile_friend"},
        {"shared_group", "共同群聊「周末徒步小分队」", true, true, "共同群聊", true,
         "public_profile_shared_group"},
        {"none", "", true, true, "", true, "public_profile_stranger"},
    };
    // Each pass opens a new screen, so nothing from the last relationship can linger.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        ProfileScreen screen(QStringLiteral("/users/7/profile"), [&](ProfileWorld &w) {
            w.state = c.state;
            w.sourceLabel = c.source;
        });
        ASSERT_TRUE(screen.shown());
        PublicUserProfilePage *page = screen.profile();
        ASSERT_EQ(page->shown(), PublicUserProfilePage::Shown::content);
        EXPECT_EQ(page->appBar()->title(), QStringLiteral("林间晚风"));
        // Menu, message button and friend bar are absent, not hidden, when they do not apply, so
        // the checks compare with null.
        EXPECT_EQ(page->relationshipMenu() != nullptr, c.menu);
        PublicUserProfileHeader *header = page->top()->header();
        EXPECT_EQ(header->messageButton() != nullptr, c.actions);
        const bool chip = *c.chip != 0;
        // The chip, in contrast, exists in each case and is hidden when there is nothing to say.
        EXPECT_EQ(!header->relationshipChip()->isHidden(), chip);
        if (chip) {
            EXPECT_EQ(header->relationshipChip()->accessibleName(), QString::fromUtf8(c.chip));
            // The chip states a fact and is not a button to press, hence disabled.
            EXPECT_FALSE(header->relationshipChip()->isEnabled());
        }
        EXPECT_EQ(page->friendBar() != nullptr, c.bar);
        if (c.actions) {
            EXPECT_EQ(header->messageButton()->isEnabled(), QLatin1String(c.state) == "friend")
                << "only a chat that can start";
        }
        const bool source = *c.source != 0;
        // Posts and groups give two facts, and a source label adds a third. "friend" and
        // "shared_group" carry a label and so expect three.
        EXPECT_EQ(page->top()->facts().size(), source ? 3 : 2);
        EXPECT_EQ(page->top()->facts().first(),
                  std::make_pair(QStringLiteral("发布的帖子"), QStringLiteral("12")));
        EXPECT_EQ(header->tagTexts(), (QStringList{"徒步", "摄影", "露营"}));
        if (c.shot) {
            screen.settle();
            test::saveSnapshots(screen.window(), QString::fromLatin1(c.shot));
        }
    }
}

TEST(PublicUserProfilePage, AFriendsMessageButtonOpensTheirChat)
{
    ProfileScreen screen(QStringLiteral("/users/7/profile"),
                         [](ProfileWorld &w) { w.state = "friend"; });
    ASSERT_TRUE(screen.shown());
    QPushButton *message = screen.profile()->top()->header()->messageButton();
    ASSERT_NE(message, nullptr);
    // The name is read as assistive tools see it, so this holds even if the button's drawing
    // changes.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(message);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("发消息"));
    EXPECT_FALSE(button->state().disabled);
    // The reply's target im7 becomes the last part of the conversation path, so the profile id 7
    // must not turn up there.
    QTest::mouseClick(message, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location().startsWith(QStringLiteral("/conversations/c2c/im7"));
    }));
    EXPECT_TRUE(screen.router().location().contains(QStringLiteral("title=")));
}

TEST(PublicUserProfilePage, ACreatorsProfileHandsOverOnlyWhileItIsCurrent)
{
    struct Case
    {
        const char *what;
        QString location;
        QString expected;
    };
    // The creator id equals the user id here. Coming from a chat adds chat_user_id=7, so the
    // creator page still knows whose chat it came from.
    const Case cases[] = {
        {"from a chat", QStringLiteral("/users/7/profile?from=chat"),
         QStringLiteral("/creators/7?chat_user_id=7")},
        {"from elsewhere", QStringLiteral("/users/7/profile"), QStringLiteral("/creators/7")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProfileScreen screen(c.location, [](ProfileWorld &w) { w.creatorId = 7; });
        ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() == c.expected; }));
        // Depth 2 is the bottom page plus the creator's page. Pushing would leave the profile
        // between them and give 3.
        EXPECT_EQ(screen.router().rootNavigator()->depth(), 2) << "replaced, not pushed";
    }
}

TEST(PublicUserProfilePage, ACoveredProfileIsNotReplaced)
{
    ProfileScreen screen(QStringLiteral("/users/7/profile"), [](ProfileWorld &w) {
        w.creatorId = 7;
        w.profileReply = FakeReply::held();
    });
    // The cover must come while the profile request is still open. Without this wait the answer
    // could arrive first and the hand-over would be correct.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    spawn(cover(&screen.router()), QStringLiteral("test.cover"));
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.router().location() == QStringLiteral("/posts/1"); }));
    screen.world->profileReply.reset();
    // The late answer is built from a separate world, since the screen's own one was set up to
    // hold its reply.
    ProfileWorld answer;
    answer.creatorId = 7;
    screen.server.release(answer.profile());
    // Nothing should happen, so there is no condition to wait for; settling and 50 ms more give a
    // wrong hand-over time to show.
    screen.settle();
    screen.advance(50ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/posts/1"));
    // Bottom page, profile and post make three. A pushed creator page would give 4, and a replaced
    // top would change the location instead.
    EXPECT_EQ(screen.router().rootNavigator()->depth(), 3);
}

TEST(PublicUserProfilePage, TheErrorViewNamesTheFailureAndReloads)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        const char *text;
    };
    // The first two cases share status 404 and code 40401, so the message alone tells a blocked
    // user from an unknown one. The third falls to the general text.
    const Case cases[] = {
        {"unknown", FakeReply::envelope(nullptr, 40401, QStringLiteral("资源不存在"), 404),
         "网络正在加载请稍后"},
        {"blocked", FakeReply::envelope(nullptr, 40401, QStringLiteral("当前为黑名单用户"), 404),
         "当前为黑名单用户"},
        {"other", FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500),
         "用户资料加载失败"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProfileScreen screen(QStringLiteral("/users/7/profile"),
                             [&](ProfileWorld &w) { w.profileReply = c.reply; });
        ASSERT_TRUE(screen.shown());
        ASSERT_EQ(screen.profile()->shown(), PublicUserProfilePage::Shown::error);
        EXPECT_EQ(screen.profile()->errorLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(screen.profile()->appBar()->title(), QStringLiteral("个人详情"));
        EXPECT_EQ(screen.profile()->relationshipMenu(), nullptr);
        EXPECT_EQ(screen.profile()->friendBar(), nullptr);
        if (QLatin1String(c.what) == QLatin1String("blocked"))
            test::saveSnapshots(screen.window(), QStringLiteral("public_profile_error"));

        // The reload must meet a good answer, so the failure is dropped before the button is
        // pressed.
        screen.world->profileReply.reset();
        QTest::mouseClick(screen.profile()->reloadButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.profile()->shown() == PublicUserProfilePage::Shown::content; }));
    }
}

TEST(PublicUserProfilePage, ShowAllListsARepeatedPostTwice)
{
    ProfileScreen screen(QStringLiteral("/users/7/profile"),
                         [](ProfileWorld &w) { w.hasMore = true; });
    ASSERT_TRUE(screen.shown());
    PublicProfileTop *top = screen.profile()->top();
    EXPECT_EQ(top->postsTitle()->text(), QStringLiteral("最新动态"));
    EXPECT_EQ(screen.moreRow(), nullptr) << "the button waits for show-all";
    QTest::mouseClick(top->showAllButton(), Qt::LeftButton);
    // Two recent posts and two from the next page make four rows; dropping the repeat would leave
    // three and this wait would fail.
    ASSERT_TRUE(screen.waitFor([&] { return screen.profile()->list()->rows().size() == 4; }));
    EXPECT_EQ(top->postsTitle()->text(), QStringLiteral("全部动态"));
    EXPECT_TRUE(top->showAllButton()->isHidden());
    QList<qint64> ids;
    for (const PublicProfileRow &row : screen.profile()->list()->rows())
        ids.append(row.post.id);
    // The next page is added after the recent posts in the service's order: 1, 2 and then 2, 3.
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 2, 3}));
    screen.settle();
    int shownTwice = 0;
    // The rows above are the list's data, these are its widgets. Two cards for post 2 show that
    // equal ids do not share one widget.
    for (PublicProfileRowWidget *row : screen.rows())
        shownTwice += row->postCard() && row->row().post.id == 2 ? 1 : 0;
    EXPECT_EQ(shownTwice, 2);
}

TEST(PublicUserProfilePage, AFailedLoadMoreSaysSoAndCanBePressedAgain)
{
    struct Case
    {
        const char *what;
        bool plainFailure;
        const char *toast;
    };
    const Case cases[] = {
        {"the service's message", false, "服务繁忙"},
        {"any other failure", true, "加载更多失败，请稍后重试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Override> overrides;
        // Replaces the posts read for the plain failure alone. The wrapped network repository
        // still fetches the profile from the test server.
        if (c.plainFailure)
            overrides.push_back(publicUserProfileRepositoryProvider.overrideWith([](Ref &ref) {
                // Casts up to the interface, so that the override yields the type the provider
                // holds.
                return std::static_pointer_cast<PublicUserProfileRepository>(
                    std::make_shared<FailingPosts>(
                        std::make_shared<NetworkPublicUserProfileRepository>(
                            ref.watch(networkClientProvider))));
            }));
        ProfileScreen screen(
            QStringLiteral("/users/7/profile"),
            [](ProfileWorld &w) {
                w.hasMore = true;
                // A business refusal: its message is the service's own.
                w.postsReply = FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"));
            },
            std::move(overrides));
        ASSERT_TRUE(screen.shown());
        QTest::mouseClick(screen.profile()->top()->showAllButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return screen.toast() == QString::fromUtf8(c.toast); }));
        // The toast alone does not prove recovery; the button must also be back and enabled.
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.moreRow() && screen.moreRow()->moreButton()->isEnabled(); }));
        EXPECT_EQ(screen.moreRow()->moreButton()->text(), QStringLiteral("加载更多"));
        if (!c.plainFailure)
            test::saveSnapshots(screen.window(), QStringLiteral("public_profile_load_more_failed"));

        // Counted just before the press, so the later check sees the one request this press adds.
        const qsizetype before = screen.server.requestsTo("GET", kPosts).size();
        QTest::mouseClick(screen.moreRow()->moreButton(), Qt::LeftButton);
        screen.settle();
        // A plain failure throws before a request is sent, so there is nothing to count at the
        // server in that case.
        if (!c.plainFailure) {
            ASSERT_TRUE(screen.waitFor(
                [&] { return screen.server.requestsTo("GET", kPosts).size() == before + 1; }));
        }
    }
}

TEST(PublicUserProfilePage, ABlockFromTheMenuClosesThePage)
{
    ProfileScreen screen(QStringLiteral("/users/7/profile"));
    ASSERT_TRUE(screen.shown());
    screen.server.on("PUT", QStringLiteral("/api/v1/users/7/block"),
                     FakeReply::envelope({{"blocked", true}}));
    UserRelationshipMenu *menu = screen.profile()->relationshipMenu();
    ASSERT_NE(menu, nullptr);
    // The default world is a stranger, for whom blocking is the one action offered.
    EXPECT_EQ(menu->actions(),
              (QList<UserRelationshipMenu::Action>{UserRelationshipMenu::Action::block}));
    menu->choose(UserRelationshipMenu::Action::block);
    screen.advance(300ms);
    OrvatAlertDialog *dialog = screen.window().findChild<OrvatAlertDialog *>();
    ASSERT_NE(dialog, nullptr);
    QPushButton *confirm = nullptr;
    // The dialog has several buttons, so the confirming one is found by its text; pressing another
    // would not send the block.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("确认拉黑"))
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    screen.advance(300ms);
    ASSERT_TRUE(screen.waitFor([&] {
        test::drainEvents();
        return screen.router().location() == QStringLiteral("/home");
    }));
    // Exactly one request, so neither the menu choice nor the closing page sends the block a
    // second time.
    EXPECT_EQ(screen.server.requestsTo("PUT", QStringLiteral("/api/v1/users/7/block")).size(), 1);
}

} // namespace
} // namespace orvat
