/*
 * Drives the like, comment and share row of a post, from the bound post to button names, requests,
 * toasts and routes. A test calls start(), which mounts the row in a router and provider scope,
 * signed in against a fake server on the fixture's virtual clock, then binds a post and taps. What
 * the row shows is mostly read back through accessible names, so label, count and liked state are
 * checked together. A held reply lets a test look at the row while a like is still on its way.
 */
#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/post/post_action_button.h"
#include "app/components/post/post_comments_sheet_opener.h"
#include "app/components/post/post_list_actions.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/share/share_capabilities.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using test::FakeReply;

const QString kLike = QStringLiteral("/api/v1/posts/5/like");

FeedPost post(qint64 id = 5, qint64 likes = 12, qint64 comments = 3, bool liked = false)
{
    FeedPost p;
    p.id = id;
    p.title = QStringLiteral("山里的云");
    p.likeCount = likes;
    p.commentCount = comments;
    p.isLiked = liked;
    return p;
}

nlohmann::json liked(qint64 count)
{
    return {{"is_liked", true}, {"changed", true}, {"like_count", count}};
}

// A list page with one action row, signed in against the loopback service,
// on the test's clock; "/posts/:post_id" is a label page.
class PostListActionsTest : public test::VirtualClockTest
{
protected:
    // The row exists only once the router has built its page, so bind() has to wait until this
    // returns. The function is void because gtest's ASSERT macros need that.
    void start(std::vector<Override> overrides = {})
    {
        test::applyAppTheme();
        // The clock pointer is made from an empty owner and a raw address, so it refers to the
        // fixture's clock without ever deleting it.
        std::vector<Override> all{
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
        };
        for (Override &o : overrides)
            all.push_back(std::move(o));
        scope = std::make_unique<ProviderScope>(std::move(all));
        RouterConfig config;
        config.initialLocation = QStringLiteral("/list");
        config.routes.push_back(
            Route{.path = QStringLiteral("/list"), .builder = [this](const RouteState &) {
                      auto *page = new QWidget;
                      row = new PostListActions(page);
                      row->setGeometry(0, 100, 390, 36);
                      return page;
                  }});
        config.routes.push_back(
            Route{.path = QStringLiteral("/posts/:post_id"),
                  .builder = [](const RouteState &state) { return new QLabel(state.uri); }});
        router = new Router(std::move(config), scope.get());
        auto *view = new RouterView(router);
        setOverlayClock(view->overlay(), &clock);
        scope->setChild(view);
        scope->resize(390, 640);
        scope->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        settle();
        ASSERT_NE(row, nullptr);
        // Held as the app's root holds it.
        held = container().listen(postInteractionCoordinatorProvider,
                                  [](const PostInteractionState &) {});
    }
    void TearDown() override
    {
        // The subscription belongs to the scope's container, so it is closed before the scope
        // goes.
        held.close();
        scope.reset();
        settle();
    }

    ProviderContainer &container() { return scope->container(); }
    PostActionButton *button(QAbstractButton *b) { return static_cast<PostActionButton *>(b); }
    void tap(QAbstractButton *b)
    {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        settle();
    }
    // Empty means that no toast is showing or that there is no presenter, so a test expects
    // silence by comparing with an empty string.
    QString toast()
    {
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(row);
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }
    QString name(QAbstractButton *b)
    {
        return QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name);
    }

    // The clock is a member of the base class, which is built before this one and destroyed after
    // it, so the non-owning pointer holds for the server's whole life.
    test::FakeRestServer server{std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)};
    std::unique_ptr<ProviderScope> scope;
    Router *router = nullptr;
    QPointer<PostListActions> row;
    ProviderSubscription held;
};

TEST_F(PostListActionsTest, ShowsCountsKeysAndLabelsOfThePost)
{
    start();
    // 12345 is 1.2345 times 10000 and reads 1.2万; 123456 is 12.3456 times 10000 and reads 12万,
    // without a decimal.
    row->bind(post(5, 12345, 123456), true);
    settle();
    EXPECT_EQ(row->likeButton()->objectName(), QStringLiteral("post-like-5"));
    EXPECT_EQ(row->commentButton()->objectName(), QStringLiteral("post-comment-5"));
    EXPECT_EQ(row->shareButton()->objectName(), QStringLiteral("post-share-5"));
    EXPECT_EQ(name(row->likeButton()), QStringLiteral("点赞 1.2万"));
    EXPECT_EQ(name(row->commentButton()), QStringLiteral("评论 12万"));
    EXPECT_EQ(name(row->shareButton()), QStringLiteral("分享 分享"));
    EXPECT_EQ(row->likeButton()->toolTip(), QStringLiteral("点赞"));
    EXPECT_EQ(button(row->likeButton())->color(), QColor(0x6C, 0x72, 0x6E));
    // Three equal cells.
    EXPECT_EQ(row->likeButton()->width(), row->shareButton()->width());
    // QRect::right() is left + width - 1, so a row 390 wide ends at 389.
    EXPECT_EQ(row->shareButton()->geometry().right(), row->width() - 1);

    // Binding the same row again must replace the names, counts, colour and share button together,
    // with nothing left of post 5.
    row->bind(post(6, 1, 0, true), false);
    settle();
    EXPECT_EQ(row->likeButton()->objectName(), QStringLiteral("post-like-6"));
    EXPECT_EQ(name(row->likeButton()), QStringLiteral("取消点赞 1"));
    EXPECT_EQ(button(row->likeButton())->color(), QColor(0xEF, 0x44, 0x44));
    EXPECT_TRUE(row->shareButton()->isHidden());
    EXPECT_EQ(row->commentButton()->geometry().right(), row->width() - 1)
        << "without share the comment cell ends the row";
}

TEST_F(PostListActionsTest, TappingLikeTwiceQuicklySendsOneRequestAndShowsTheAnswer)
{
    // A held reply keeps the first like pending, so the further presses below fall inside it.
    server.on("PUT", kLike, FakeReply::held());
    start();
    row->bind(post(), true);
    settle();

    tap(row->likeButton());
    tap(row->likeButton());
    // Assistive technology presses the button without a mouse event, so this third press checks
    // that the guard covers that path as well.
    QAccessible::queryAccessibleInterface(row->likeButton())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(row->likeBusy());
    EXPECT_TRUE(button(row->likeButton())->busy());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row->likeButton())->state().busy);
    EXPECT_EQ(name(row->likeButton()), QStringLiteral("点赞 12")) << "no flip before the answer";

    ASSERT_TRUE(server.release(FakeReply::envelope(liked(13))));
    ASSERT_TRUE(test::waitUntil([&] { return !row->likeBusy(); }));
    settle();
    EXPECT_EQ(server.count("PUT", kLike), 1);
    EXPECT_EQ(name(row->likeButton()), QStringLiteral("取消点赞 13"));
    EXPECT_EQ(button(row->likeButton())->color(), QColor(0xEF, 0x44, 0x44));
    EXPECT_TRUE(toast().isEmpty());
}

TEST_F(PostListActionsTest, EveryRowOfThePostFollowsTheOverlay)
{
    start();
    row->bind(post(), true);
    // The page is its parent and deletes it. It needs its own show(), because a child added to a
    // parent that is already visible stays hidden.
    auto *other = new PostListActions(row->parentWidget());
    other->setGeometry(0, 200, 390, 36);
    other->show();
    other->bind(post(), false);
    settle();

    // Neither row is bound again: both started from 3 comments, and the coordinator's change alone
    // brings them to 4.
    FeedPost commented = post();
    container().read(postInteractionCoordinatorProvider.notifier()).commentCreated(commented);
    settle();
    EXPECT_EQ(name(row->commentButton()), QStringLiteral("评论 4"));
    EXPECT_EQ(name(other->commentButton()), QStringLiteral("评论 4"));
}

// Both cases refuse the like of post 5. The message appears while the row still shows that post,
// but not once the row has moved on to post 8.
TEST_F(PostListActionsTest, AFailedLikeSaysWhyWhileTheRowStillShowsThePost)
{
    struct Case
    {
        const char *what;
        FakeReply reply;
        bool rebind; // the pooled row moved to another post meanwhile
        QString toast;
    };
    const Case cases[] = {
        {"the service's message",
         FakeReply::envelope(nullptr, 42901, QStringLiteral("操作太频繁，请稍后再试")), false,
         QStringLiteral("操作太频繁，请稍后再试")},
        {"the row shows another post", FakeReply::envelope(nullptr, 42901, QStringLiteral("不行")),
         true, QString()},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.enqueue("PUT", kLike, FakeReply::held());
        row->bind(post(), true);
        settle();
        tap(row->likeButton());
        ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
        if (c.rebind)
            row->bind(post(8), true);
        ASSERT_TRUE(server.release(c.reply));
        // Waits on the coordinator and not on likeBusy(): in the second case the row shows post 8,
        // whose state says nothing about the like of post 5.
        ASSERT_TRUE(test::waitUntil([&] {
            return !container().read(postInteractionCoordinatorProvider).pendingLikes.contains(5);
        }));
        settle();
        EXPECT_EQ(toast(), c.toast);
        // A toast left over from the first case would break the second, which expects none.
        advance(5s); // the toast goes
    }
    row->bind(post(), true);
    settle();
    EXPECT_EQ(name(row->likeButton()), QStringLiteral("点赞 12")) << "nothing to roll back";
    EXPECT_FALSE(row->likeBusy());
}

// A free coroutine that takes both arguments by value keeps them in its own frame, so it does not
// depend on the captures of the lambda that calls it.
QCoro::Task<> recordOpened(std::shared_ptr<QList<qint64>> opened, FeedPost shown)
{
    opened->append(shown.commentCount);
    co_return;
}

TEST_F(PostListActionsTest, CommentOpensThroughTheSeamBehindAGuardOfFiveHundredMilliseconds)
{
    auto opened = std::make_shared<QList<qint64>>();
    PostCommentsSheetOpener opener = [opened](QWidget *, FeedPost shown) {
        return recordOpened(opened, std::move(shown));
    };
    start({postCommentsSheetOpenerProvider.overrideWithValue(opener)});
    row->bind(post(5, 12, 3), true);
    settle();

    // With the first tap at 0, the next two come at 100 and 499 ms and are dropped; the one at 500
    // ms opens again. The guard counts from the last accepted tap: had the tap at 100 ms restarted
    // it, it would have run until 600.
    tap(row->commentButton());
    advance(100ms);
    tap(row->commentButton());
    advance(399ms);
    tap(row->commentButton());
    EXPECT_EQ(opened->size(), 1) << "within 500 ms of the first";
    advance(1ms);
    tap(row->commentButton());
    EXPECT_EQ(*opened, (QList<qint64>{3, 3})) << "the opener gets the post as shown";
}

TEST_F(PostListActionsTest, WithoutItsOwnerTheCommentActionPushesThePostsDetail)
{
    start();
    row->bind(post(5), true);
    settle();
    // No opener is overridden here, so the tap falls back to the router, and the post's id 5 fills
    // :post_id in the route.
    tap(row->commentButton());
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/posts/5"));
}

TEST_F(PostListActionsTest, ShareWithoutAnyChannelSaysSoBehindItsGuard)
{
    // Default-constructed capabilities offer no channel to share through, so the tap ends in a
    // toast.
    start({shareCapabilitiesProvider.overrideWithValue(ShareCapabilities{})});
    row->bind(post(), true);
    settle();
    tap(row->shareButton());
    EXPECT_EQ(toast(), QStringLiteral("当前暂不支持分享"));
}

TEST_F(PostListActionsTest, Snapshot)
{
    start();
    row->bind(post(5, 12345, 8), true);
    settle();
    test::saveSnapshots(*row, QStringLiteral("post_list_actions"));
}

} // namespace
} // namespace orvat
