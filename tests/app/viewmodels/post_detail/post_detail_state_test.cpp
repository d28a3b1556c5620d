// The post side of the post detail's state against a loopback server on a
// virtual clock, through the app's own feed, follow, bookmark-group and
// deletion clients, with a page that records what it was asked to do.
#include "app/api/bookmark_group/network_bookmark_group_repository.h"
#include "app/api/community/network_community_repository.h"
#include "app/api/home/network_home_repository.h"
#include "app/api/post/content_owner_repository.h"
#include "app/api/post/network_feed_repository.h"
#include "app/managers/ov_current_user_controller.h"
#include "app/models/bookmark_group/bookmark_group.h"
#include "app/services/share/share_providers.h"
#include "app/session/session_store.h"
#include "app/stores/creator/creator_follow_coordinator.h"
#include "app/stores/post/post_interaction_coordinator.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"
#include "app/viewmodels/post_detail/post_detail_state.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Drives PostDetailState through its public calls and checks the outcome in its getters, in the
// requests the server counted and in the calls RecordingUi wrote down. The fixture's makeWorld()
// builds a fresh provider container over the network repositories, open() queues the first read of
// the post and starts the state, and openLoaded() also waits until post and comments are in. The
// server, its request counts and the recorder outlive makeWorld(), so tests that loop over cases
// compare count differences and assign a new RecordingUi where older records would matter. Tests
// about overlapping work hold a reply, act while the request is open, then release it.
constexpr qint64 kPostId = 501;
constexpr qint64 kViewer = 42;
// Differs on purpose from every author id used below: follow requests and follow changes go by
// this id, while ownership and the author's profile go by the author's id.
constexpr qint64 kCreator = 7;

const QString kPost = QStringLiteral("/api/v2/posts/501");
const QString kComments = QStringLiteral("/api/v2/posts/501/comments");
const QString kView = QStringLiteral("/api/v1/posts/501/view-events");
const QString kLike = QStringLiteral("/api/v1/posts/501/like");
const QString kBookmark = QStringLiteral("/api/v1/posts/501/bookmark");
const QString kDelete = QStringLiteral("/api/v2/me/content/post/501");
const QString kDiscovery = QStringLiteral("/api/v1/feeds/discovery");
const QString kGroups = QStringLiteral("/api/v1/me/bookmark-groups");
const QString kRelation = QStringLiteral("/api/v1/me/bookmarks/501/status");
const QString kFollow = QStringLiteral("/api/v1/me/followed-creators/7");
const QString kGroupsUnreadable = QStringLiteral("收藏已保留，分组暂时无法读取，请稍后再试");

// Builds `count` custom groups with the ids g1 to g<count>; 0 gives a valid answer with an empty
// list, which the state treats differently from a failed or malformed one.
json groupsJson(int count)
{
    json groups = json::array();
    for (int i = 1; i <= count; ++i)
        groups.push_back({{"id", "g" + std::to_string(i)}, {"name", "分组" + std::to_string(i)}});
    return {{"groups", groups},
            {"revision", 3},
            {"group_limit", 20},
            {"can_reorder", true},
            {"total_count", count}};
}

// A null group id means the bookmark is in no custom group. The post id is a string here, whereas
// postJson() sends it as a number.
json relationJson(bool bookmarked, json groupId = nullptr)
{
    return {{"post_id", "501"}, {"bookmarked", bookmarked}, {"group_id", std::move(groupId)}};
}

// With `projectionPending` set, the follow itself counts but `followers` is not final: the state
// then announces the change without a number.
json followJson(bool following, qint64 followers, bool projectionPending = false)
{
    return {{"creator_id", kCreator},
            {"is_following", following},
            {"follower_count", followers},
            {"changed", true},
            {"projection_pending", projectionPending}};
}

// The post as the service sends it; `author` 42 is the viewer.
json postJson(qint64 author, const char *title = "原标题", bool bookmarked = false,
              bool following = false)
{
    // The creator stays 7 whoever the author is, so a post with author 42 is the viewer's own
    // although its creator id is not 42. The like count of 3 and the comment count of 2 are the
    // starting points for the later checks for 4 and 3.
    return {{"id", kPostId},
            {"author", {{"id", author}, {"display_name", "作者"}}},
            {"title", title},
            {"content", "正文"},
            {"creator_id", kCreator},
            {"like_count", 3},
            {"comment_count", 2},
            {"is_following", following},
            {"viewer", {{"is_liked", false}, {"is_bookmarked", bookmarked}}},
            {"comment_presentation", "v2"}};
}

json emptyComments()
{
    // The count of 2 matches the one in postJson(), so loading the comments leaves the post's own
    // comment count where it was, even though no comment is listed.
    return {{"items", json::array()},
            {"next_cursor", nullptr},
            {"has_more", false},
            {"comment_count", 2},
            {"comment_presentation", "v2"}};
}

// What the state asked of its page.
class RecordingUi : public PostDetailUi
{
public:
    struct Toast
    {
        QString text;
        PostDetailToast kind;
    };
    QList<Toast> toasts;
    QStringList pushed;
    int leaves = 0;
    int deletedLeaves = 0;
    QList<qint64> shared;
    QList<std::pair<QString, QString>> deleteQuestions;
    // Set to false before the deletion starts to play a user who cancels; the answer is given
    // without waiting.
    bool confirmAnswer = true;
    QList<std::tuple<QString, qint64, QString>> reports;
    bool reportFiled = true;
    QList<std::pair<BookmarkRelation, bool>> sheets;
    bool currentRoute = true;
    // Work the state put off until after a frame. It runs only when a test calls runFrame(), which
    // lets a test look at the moment before it.
    std::vector<std::function<void()>> frames;
    int focused = 0;
    QList<bool> composerClears;
    int headerShown = 0;

    void toast(const QString &text, PostDetailToast kind) override { toasts.append({text, kind}); }
    // The strings are taken by value because this is a coroutine: a reference parameter could
    // dangle once the coroutine is suspended, a copy lives in its frame. The override finishes
    // without suspending, so the question is recorded by the time the call returns.
    QCoro::Task<bool> confirmDelete(QString title, QString message) override
    {
        deleteQuestions.append({title, message});
        co_return confirmAnswer;
    }
    QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) override
    {
        reports.append({targetType, targetId, title});
        co_return reportFiled;
    }
    void push(const QString &location) override { pushed.append(location); }
    void leave() override { ++leaves; }
    // The page pops answering true: the list below drops the post.
    void leaveDeleted() override { ++deletedLeaves; }
    void sharePost(qint64 postId) override { shared.append(postId); }
    // Records the request and finishes at once, as if the sheet had been closed straight away; the
    // caller's task can then run to its end inside run().
    QCoro::Task<> showBookmarkMoveSheet(BookmarkRelation relation, bool newBookmark) override
    {
        sheets.append({relation, newBookmark});
        co_return;
    }
    bool isCurrentRoute() const override { return currentRoute; }
    // Must not run the work directly, since the account-switch tests check that nothing has left
    // or reloaded before the frame.
    void afterFrame(std::function<void()> work) override { frames.push_back(std::move(work)); }
    void focusComposer() override { ++focused; }
    void clearComposer(bool dropFocus) override { composerClears.append(dropFocus); }
    void showCommentHeader() override { ++headerShown; }
    void scrollToComment(qint64) override {}

    // The frame the view would lay out next.
    void runFrame()
    {
        // The queue is swapped out before anything runs. Work that asks for another frame then
        // lands in the emptied `frames` and waits for the next call, and the vector being walked
        // cannot be reallocated under the loop.
        std::vector<std::function<void()>> due;
        due.swap(frames);
        for (auto &work : due)
            work();
    }
    QStringList toastTexts() const
    {
        QStringList texts;
        for (const Toast &t : toasts)
            texts << t.text;
        return texts;
    }
};

// The signed-in user as a test sets it.
class ScriptedCurrentUser : public OVCurrentUserController
{
public:
    // The id is fixed for the life of the object. signInAs() changes only the session, so this
    // user still reports 42 after a switch to 43.
    explicit ScriptedCurrentUser(QString id)
        : m_id(std::move(id))
    {}

protected:
    std::optional<OVUser> build() override
    {
        OVUser::Fields fields;
        fields.id = m_id;
        fields.status = QStringLiteral("normal");
        return OVUser(std::move(fields));
    }

private:
    QString m_id;
};

class PostDetailStateTest : public ImRestTest
{
protected:
    // The order of these members matters: they are destroyed in reverse, so `state` goes first,
    // while the page and the container it was built with still exist.
    std::unique_ptr<ProviderContainer> container;
    RecordingUi ui;
    std::unique_ptr<PostDetailState> state;
    // The override in makeWorld() reads this member when the provider is built. A test that wants
    // other capabilities sets it first and then calls makeWorld() for a new container.
    ShareCapabilities share =
        ShareCapabilities::forShareOrigin(QStringLiteral("https://a.example"));

    void SetUp() override
    {
        // Registered with on() rather than enqueue() because comments are read again after
        // refreshes and account switches, and views are sent by each new page; one queued reply
        // would not cover them.
        server.on("GET", kComments, FakeReply::envelope(emptyComments()));
        server.on("POST", kView, FakeReply::envelope(json::object()));
        makeWorld();
    }

    // Starts over with a new container signed in as 42, and so with empty stores and no earlier
    // follow event. It leaves `ui`, the server's scripted replies and its counts alone. Called by
    // SetUp(), and again by tests at the start of each case.
    void makeWorld()
    {
        // The old state goes before the container it was built on is replaced; the other way round
        // it would outlive the container it refers to.
        state.reset();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QString::number(kViewer)}),
            feedRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<FeedRepository>(
                    std::make_shared<NetworkFeedRepository>(client));
            }),
            communityRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<CommunityRepository>(
                    std::make_shared<NetworkCommunityRepository>(client));
            }),
            contentOwnerRepositoryProvider.overrideWith([this](Ref &) {
                // This repository gets the client by reference, the others share ownership of it.
                // The client belongs to the base fixture, which is destroyed after the container.
                return std::static_pointer_cast<ContentOwnerRepository>(
                    std::make_shared<NetworkContentOwnerRepository>(*client));
            }),
            homeRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<HomeRepository>(
                    std::make_shared<NetworkHomeRepository>(client, clock));
            }),
            bookmarkGroupRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<BookmarkGroupRepository>(
                    std::make_shared<NetworkBookmarkGroupRepository>(client));
            }),
            ovCurrentUserProvider.overrideWith(
                [] { return std::make_shared<ScriptedCurrentUser>(QString::number(kViewer)); }),
            shareCapabilitiesProvider.overrideWith([this](Ref &) { return share; }),
        });
    }

    // Opens the page (or the sheet) on a post whose first read is `reply`.
    void open(FakeReply reply, bool sheet = false, std::optional<qint64> commentId = {})
    {
        // Queued before start(), which sends the first read; the reply has to be there when the
        // request arrives.
        server.enqueue("GET", kPost, reply);
        state = std::make_unique<PostDetailState>(*container, kPostId, commentId, sheet, ui);
        state->start();
    }
    void openLoaded(qint64 author = 99, bool bookmarked = false, bool sheet = false)
    {
        // Waiting for the comments as well as the post keeps the first comment read out of later
        // count differences. An ASSERT_ here ends only this helper, not the test that called it.
        open(FakeReply::envelope(postJson(author, "原标题", bookmarked)), sheet);
        ASSERT_TRUE(waitUntil([&] { return state->post().has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return !state->thread().loading(); }));
    }

    SessionIdentity identity() { return container->read(sessionIdentityProvider); }
    // Returns a copy of the tab as it is now, so a test calls it again after each change instead
    // of keeping the result.
    DiscoverTabState discoverTab()
    {
        return container->read(discoverViewModelProvider).tab(kDiscoverFeedTab);
    }
    // Use this for work that can finish by itself. A task whose reply is held would not come to an
    // end here; start() is for those.
    void run(QCoro::Task<> task) { runTask(std::move(task)); }
    // Hands back a probe while the task is still open, so the test can act in between, release the
    // reply and then wait for done().
    TaskProbe<void> start(QCoro::Task<> task) { return TaskProbe<void>(std::move(task)); }
    // Waits for at least `count` requests since the test began, counting those of earlier cases
    // too. Passing it does not rule out extra ones, so tests that care compare the exact count
    // afterwards.
    void waitForRequests(const QByteArray &method, const QString &path, int count)
    {
        ASSERT_TRUE(waitUntil([&] { return server.count(method, path) >= count; }));
    }
    // Replaces the session in the running container, which is how the open state gets to see an
    // account switch; makeWorld() would give it a new world instead.
    void signInAs(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        userId, SessionStore::Persist::No);
    }
    // Publishes under the identity signed in at the time of the call, as another page of the same
    // account would. A test that wants a foreign account publishes by itself.
    void broadcastFollow(qint64 creatorId, bool following)
    {
        container->read(creatorFollowCoordinatorProvider.notifier())
            .publish(creatorId, identity(), following);
    }
};

// Only the 404 answer counts as "not found"; a 500 and a 403 both set an error that leaves
// isNotFound() false. The retry must clear the old error at once, before its answer is in, so that
// the page shows loading and not the failure.
TEST_F(PostDetailStateTest, AFailedLoadSaysWhetherThePostIsGoneAndARetryLoadsAgain)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        bool notFound;
    };
    const Case cases[] = {
        {"gone or held", FakeReply::envelope(nullptr, 40400, QStringLiteral("帖子不存在"), 404),
         true},
        {"server error", FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500),
         false},
        {"refused", FakeReply::envelope(nullptr, 40300, QStringLiteral("无权查看"), 403), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        open(c.reply);
        EXPECT_TRUE(state->postLoading());
        ASSERT_TRUE(waitUntil([&] { return state->postError() != nullptr; }));
        EXPECT_EQ(state->isNotFound(), c.notFound);
        EXPECT_FALSE(state->post());
        EXPECT_FALSE(state->postLoading());
        EXPECT_TRUE(state->postActions().isEmpty()) << "no menu without a post";

        // Queued before retryPost(), which already sends the request: postLoading() is checked
        // right after the call, without waiting.
        server.enqueue("GET", kPost, FakeReply::envelope(postJson(99)));
        state->retryPost();
        EXPECT_TRUE(state->postLoading());
        EXPECT_FALSE(state->isNotFound());
        ASSERT_TRUE(waitUntil([&] { return state->post().has_value(); }));
        EXPECT_EQ(state->post()->title, QStringLiteral("原标题"));
    }
}

// The view belongs to the life of one page state, not to a read of the post: three refreshes add
// none, a new state on the same post adds one, and a state opened as the comments sheet sends
// none.
TEST_F(PostDetailStateTest, ThePageSendsOneViewForItsWholeLifeAndTheSheetNone)
{
    struct Case
    {
        const char *name;
        bool sheet;
        int views;
    };
    const Case cases[] = {{"page", false, 1}, {"comments sheet", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        // The server keeps counting across cases, so without this starting value the sheet case
        // would see the page's view and fail.
        const int before = server.count("POST", kView);
        openLoaded(99, false, c.sheet);
        for (int refresh = 0; refresh < 2; ++refresh) {
            server.enqueue("GET", kPost, FakeReply::envelope(postJson(99)));
            run(state->refresh());
        }
        // One more round trip: a view sent meanwhile has arrived by now.
        run(state->refresh());
        EXPECT_EQ(server.count("POST", kView) - before, c.views);
    }
    // Another page on the same post counts again.
    makeWorld();
    const int before = server.count("POST", kView);
    openLoaded();
    waitForRequests("POST", kView, before + 1);
}

// While either request is open, both buttons are dead: a second tap is dropped, not queued. The
// test crosses them both ways, first with a held like and then with a held bookmark.
TEST_F(PostDetailStateTest, LikeAndBookmarkShareOneBusyFlag)
{
    openLoaded();
    server.enqueue("PUT", kLike, FakeReply::held());
    TaskProbe<void> like = start(state->toggleLike());
    EXPECT_TRUE(state->likeBookmarkBusy());
    EXPECT_FALSE(state->likeBookmarkEnabled());
    // Both calls return at once because the flag is up, which is why run() can be used although
    // the like's reply is still held.
    run(state->toggleBookmark());
    run(state->toggleLike());
    waitForRequests("PUT", kLike, 1);
    ASSERT_TRUE(
        server.release("PUT", kLike, FakeReply::envelope({{"is_liked", true}, {"changed", true}})));
    ASSERT_TRUE(waitUntil([&] { return like.done(); }));
    EXPECT_EQ(server.count("PUT", kLike), 1) << "the second like was absorbed";
    EXPECT_EQ(server.count("PUT", kBookmark), 0) << "the bookmark waited for nothing";
    EXPECT_FALSE(state->likeBookmarkBusy());
    EXPECT_TRUE(state->post()->isLiked);
    // The reply carries no count; the state adds one to the 3 it had loaded.
    EXPECT_EQ(state->post()->likeCount, 4);

    server.enqueue("PUT", kBookmark, FakeReply::held());
    TaskProbe<void> bookmark = start(state->toggleBookmark());
    EXPECT_TRUE(state->likeBookmarkBusy());
    run(state->toggleLike());
    waitForRequests("PUT", kBookmark, 1);
    // A refused bookmark has to undo whatever was shown, free the flag and pass on the service's
    // own message as an error toast.
    ASSERT_TRUE(server.release(
        "PUT", kBookmark, FakeReply::envelope(nullptr, 40000, QStringLiteral("收藏失败了"), 400)));
    ASSERT_TRUE(waitUntil([&] { return bookmark.done(); }));
    // Still the one like from the first half. Both methods are summed because the post is liked by
    // now, so a tap that got through would go out as a DELETE.
    EXPECT_EQ(server.count("PUT", kLike) + server.count("DELETE", kLike), 1);
    EXPECT_FALSE(state->likeBookmarkBusy());
    EXPECT_FALSE(state->post()->isBookmarked);
    ASSERT_EQ(ui.toasts.size(), 1);
    EXPECT_EQ(ui.toasts[0].text, QStringLiteral("收藏失败了"));
    EXPECT_EQ(ui.toasts[0].kind, PostDetailToast::error);
}

// The order is share, report, bookmark group, delete, about the author, with entries left out
// where they do not apply: report is for other people's posts, delete for one's own, the group
// entry needs a bookmark and share needs a share channel. A bookmarked own post without a channel
// thus gives group, delete, author.
TEST_F(PostDetailStateTest, TheMenuListsWhatAppliesToThePostInOrder)
{
    using A = PostAction;
    struct Case
    {
        const char *name;
        qint64 author;
        bool bookmarked;
        bool shareChannel;
        QList<PostAction> actions;
    };
    const Case cases[] = {
        {"another's post", 99, false, true, {A::share, A::report, A::aboutAuthor}},
        {"own post", kViewer, false, true, {A::share, A::deletePost, A::aboutAuthor}},
        {"bookmarked", 99, true, true, {A::share, A::report, A::bookmarkGroup, A::aboutAuthor}},
        {"no share channel",
         kViewer,
         true,
         false,
         {A::bookmarkGroup, A::deletePost, A::aboutAuthor}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before makeWorld(), since the container built there is the one that picks it up.
        share = c.shareChannel
                    ? ShareCapabilities::forShareOrigin(QStringLiteral("https://a.example"))
                    : ShareCapabilities{};
        makeWorld();
        openLoaded(c.author, c.bookmarked);
        EXPECT_EQ(state->postActions(), c.actions);
        EXPECT_EQ(state->isOwnPost(), c.author == kViewer);
        EXPECT_EQ(state->showsFollowButton(), c.author != kViewer);
    }
    EXPECT_EQ(postActionLabel(A::share), QStringLiteral("分享帖子"));
    EXPECT_EQ(postActionLabel(A::report), QStringLiteral("举报内容"));
    EXPECT_EQ(postActionLabel(A::deletePost), QStringLiteral("删除"));
    EXPECT_TRUE(isDestructivePostAction(A::deletePost));
    EXPECT_FALSE(isDestructivePostAction(A::report));
}

// A refresh answer was asked for before the bookmark and may not know of it. If the post changed
// on the page while the read was open, the whole answer is dropped, new title included, and the
// comments are not reloaded; otherwise both take effect.
TEST_F(PostDetailStateTest, ARefreshIsDroppedWhenThePageChangedThePostMeanwhile)
{
    struct Case
    {
        const char *name;
        bool bookmarkMeanwhile;
        const char *title;
        int commentReads; // after the page's first one
    };
    const Case cases[] = {
        {"nothing meanwhile", false, "新标题", 1},
        {"a bookmark finished meanwhile", true, "原标题", 0},
    };
    // Each new bookmark reads the groups. This test is not about them, so the read fails every
    // time and the flow ends there, without a relation read or a sheet.
    server.on("GET", QStringLiteral("/api/v1/me/bookmark-groups"),
              FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeWorld();
        openLoaded();
        // The page's own copy exists from here on.
        server.enqueue("PUT", kLike, FakeReply::envelope({{"is_liked", true}, {"changed", true}}));
        run(state->toggleLike());
        // Taken after the first load and the like, so that only reads caused by the refresh are
        // counted.
        const int commentReads = server.count("GET", kComments);

        const int postReads = server.count("GET", kPost);
        server.enqueue("GET", kPost, FakeReply::held());
        TaskProbe<void> refresh = start(state->refresh());
        // The refresh must really be on its way before the bookmark is toggled, or the read would
        // start after the change and would not be stale.
        waitForRequests("GET", kPost, postReads + 1);
        if (c.bookmarkMeanwhile) {
            server.enqueue("PUT", kBookmark, FakeReply::envelope({{"is_bookmarked", true}}));
            run(state->toggleBookmark());
        }
        ASSERT_TRUE(server.release("GET", kPost, FakeReply::envelope(postJson(99, "新标题"))));
        ASSERT_TRUE(waitUntil([&] { return refresh.done(); }));
        // The reload may reach the server after the refresh task is done, so the expected one is
        // waited for. The case that expects none has nothing to wait for and relies on the round
        // trip below.
        if (c.commentReads > 0) {
            waitForRequests("GET", kComments, commentReads + c.commentReads);
        }
        EXPECT_EQ(state->post()->title, QString::fromUtf8(c.title));
        // One more round trip: a reload sent by now has arrived.
        server.enqueue("PUT", kFollow, FakeReply::envelope(followJson(true, 1)));
        run(state->toggleFollow());
        EXPECT_EQ(server.count("GET", kComments) - commentReads, c.commentReads);
    }
}

// With a post on screen a failed read ends in a toast and leaves postError() empty; the error
// state that fills the page is for a first load that failed.
TEST_F(PostDetailStateTest, AFailedRefreshSaysSoAndKeepsThePostShown)
{
    openLoaded();
    server.enqueue("GET", kPost, FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500));
    run(state->refresh());
    EXPECT_EQ(ui.toastTexts(), QStringList{QStringLiteral("刷新失败，请稍后重试")});
    EXPECT_TRUE(state->post().has_value());
    EXPECT_FALSE(state->postError());
}

// The page leaves, and the discover lists start over, only when the service has accepted the
// deletion. Cancelling sends nothing and says nothing; a refusal shows the service's message and
// stays. The busy flag is down again after all three.
TEST_F(PostDetailStateTest, DeletingAnOwnPostAsksFirstThenLeaves)
{
    struct Case
    {
        const char *name;
        bool confirm;
        std::optional<FakeReply> reply; // none: nothing is sent
        QStringList toasts;
        int leaves;
    };
    const Case cases[] = {
        {"deleted", true, FakeReply::envelope(json::object()), {QStringLiteral("动态已删除")}, 1},
        {"cancelled", false, std::nullopt, {}, 0},
        {"refused",
         true,
         FakeReply::envelope(nullptr, 40300, QStringLiteral("无权删除"), 403),
         {QStringLiteral("无权删除")},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place, so the old state's reference to `ui` stays valid until makeWorld()
        // drops that state. Without it the questions and toasts of earlier cases would add up.
        ui = RecordingUi();
        ui.confirmAnswer = c.confirm;
        makeWorld();
        // The discover tab is open underneath, showing the post.
        ProviderSubscription discover =
            container->listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
        server.enqueue("GET", kDiscovery,
                       FakeReply::envelope({{"items", json::array({postJson(kViewer)})},
                                            {"next_cursor", nullptr},
                                            {"has_more", false}}));
        run(container->read(discoverViewModelProvider.notifier()).ensureInitialLoad());
        // Makes sure the tab was loaded to begin with; otherwise the check for a reset list after
        // the deletion would pass for nothing.
        ASSERT_TRUE(discoverTab().hasLoaded);
        openLoaded(kViewer);
        const int deletes = server.count("DELETE", kDelete);
        const int postReads = server.count("GET", kPost);
        if (c.reply)
            server.enqueue("DELETE", kDelete, *c.reply);
        // A successful deletion makes the post be read once more, which is waited for at the end
        // of the case. The 404 is the answer to that read.
        if (c.leaves == 1) {
            server.enqueue("GET", kPost,
                           FakeReply::envelope(nullptr, 40400, QStringLiteral("不存在"), 404));
        }
        run(state->confirmAndDeletePost());

        ASSERT_EQ(ui.deleteQuestions.size(), 1);
        EXPECT_EQ(ui.deleteQuestions[0].first, QStringLiteral("删除这条帖子？"));
        EXPECT_EQ(ui.deleteQuestions[0].second,
                  QStringLiteral("删除后将不再对外展示，且无法自行恢复。"));
        EXPECT_EQ(server.count("DELETE", kDelete) - deletes, c.reply ? 1 : 0);
        EXPECT_EQ(ui.toastTexts(), c.toasts);
        EXPECT_EQ(ui.deletedLeaves, c.leaves);
        EXPECT_EQ(ui.leaves, 0) << "a deletion leaves saying so";
        EXPECT_FALSE(state->deleteBusy());
        const bool deleted = c.leaves == 1;
        EXPECT_EQ(discoverTab().hasLoaded, !deleted)
            << "the discover lists start over only after a deletion";
        if (deleted) {
            waitForRequests("GET", kPost, postReads + 1);
        }
    }
}

// The composer is cleared, focus included, during the switch itself, while leaving waits for the
// frame. The third argument of openLoaded() opens the state as a sheet; a page stays open, as the
// next test shows.
TEST_F(PostDetailStateTest, AnAccountSwitchClosesTheSheet)
{
    openLoaded(99, false, true);
    signInAs(QStringLiteral("43"));
    EXPECT_EQ(ui.composerClears, QList<bool>{true});
    EXPECT_EQ(ui.leaves, 0) << "the sheet closes after the frame";
    ui.runFrame();
    EXPECT_EQ(ui.leaves, 1);
}

// The switch works in two steps. The copy with the old account's like is dropped and the count
// version moves on at once, so older counts can be told apart; the comments are read again only
// after the frame.
TEST_F(PostDetailStateTest, AnAccountSwitchOnThePageDropsItsCopyAndReloadsTheComments)
{
    openLoaded();
    server.enqueue("PUT", kLike, FakeReply::envelope({{"is_liked", true}, {"changed", true}}));
    run(state->toggleLike());
    ASSERT_TRUE(state->post()->isLiked);
    const int commentReads = server.count("GET", kComments);
    const quint64 countVersion = state->thread().countVersion();

    // A standing reply, because the switch makes the post be read again at a moment the test does
    // not control. It says not liked, as the new account would see it.
    server.on("GET", kPost, FakeReply::envelope(postJson(99)));
    signInAs(QStringLiteral("43"));
    EXPECT_GT(state->thread().countVersion(), countVersion);
    EXPECT_EQ(ui.leaves, 0);
    EXPECT_EQ(server.count("GET", kComments), commentReads) << "not before the frame";
    ui.runFrame();
    waitForRequests("GET", kComments, commentReads + 1);
    // The post may be missing for a while after the switch, so it is waited for before it is
    // dereferenced.
    ASSERT_TRUE(waitUntil([&] { return state->post().has_value(); }));
    EXPECT_FALSE(state->post()->isLiked) << "the other account's like is gone";
}

// A deleted user gets the toast even with a valid id such as 12, and an id of 0 gets a different
// one; neither pushes a route. A field left as {} means that nothing of that kind is expected.
TEST_F(PostDetailStateTest, AProfileOpensOnlyForAUserThatStillExists)
{
    struct Case
    {
        const char *name;
        qint64 userId;
        bool deleted;
        QString pushed;
        QString toast;
    };
    const Case cases[] = {
        {"user", 12, false, QStringLiteral("/users/12/profile"), {}},
        {"deleted user", 12, true, {}, QStringLiteral("该用户账号已注销")},
        {"no id", 0, false, {}, QStringLiteral("暂时无法查看该用户的个人主页")},
    };
    openLoaded();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.pushed.clear();
        ui.toasts.clear();
        state->openUserProfile(c.userId, c.deleted);
        EXPECT_EQ(ui.pushed, c.pushed.isEmpty() ? QStringList() : QStringList{c.pushed});
        EXPECT_EQ(ui.toastTexts(), c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
    }
    ui.pushed.clear();
    // Goes to the author, 99, and not to the creator id 7 that the same post carries.
    state->openAuthor();
    EXPECT_EQ(ui.pushed, QStringList{QStringLiteral("/users/99/profile")});
}

// openReport() answers whether the report was filed. Closing it without filing must stay silent,
// so the toast depends on that answer and not on the sheet having been opened.
TEST_F(PostDetailStateTest, AReportNamesThePostAndThanksOnlyWhenFiled)
{
    for (const bool filed : {true, false}) {
        SCOPED_TRACE(filed);
        ui = RecordingUi();
        ui.reportFiled = filed;
        makeWorld();
        openLoaded();
        run(state->runPostAction(PostAction::report));
        ASSERT_EQ(ui.reports.size(), 1);
        EXPECT_EQ(ui.reports[0],
                  std::make_tuple(QStringLiteral("post"), kPostId, QStringLiteral("举报帖子")));
        EXPECT_EQ(ui.toastTexts(), filed ? QStringList{QStringLiteral("举报已提交，平台会尽快处理")}
                                         : QStringList());
    }
}

// Pressing the button must not continue a reply: the thread has no reply target afterwards, and
// the header is brought into view along with the focus.
TEST_F(PostDetailStateTest, TheCommentButtonStartsARootComment)
{
    openLoaded();
    state->focusCommentComposer();
    EXPECT_FALSE(state->thread().replyTarget());
    EXPECT_EQ(ui.headerShown, 1);
    EXPECT_EQ(ui.focused, 1);
}

// After the bookmark is accepted the state reads the groups and, if that worked, the relation. The
// sheet opens if there is a custom group or the relation already names one: with no groups but a
// relation to "g9" it still opens. With neither, a toast says the post is in the general
// collection.
TEST_F(PostDetailStateTest, ANewBookmarkOffersTheGroupsItCanBeMovedTo)
{
    struct Case
    {
        const char *name;
        FakeReply groups;
        std::optional<FakeReply> relation; // none: never read
        QStringList toasts;
        int sheets;
    };
    const Case cases[] = {
        {"no custom groups",
         FakeReply::envelope(groupsJson(0)),
         FakeReply::envelope(relationJson(true)),
         {QStringLiteral("已加入全部收藏")},
         0},
        {"custom groups",
         FakeReply::envelope(groupsJson(2)),
         FakeReply::envelope(relationJson(true)),
         {},
         1},
        {"no custom groups, yet in one",
         FakeReply::envelope(groupsJson(0)),
         FakeReply::envelope(relationJson(true, "g9")),
         {},
         1},
        {"groups unreadable",
         FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500),
         std::nullopt,
         {kGroupsUnreadable},
         0},
        {"groups broken",
         FakeReply::envelope(json{{"groups", json::array()}}),
         std::nullopt,
         {kGroupsUnreadable},
         0},
        {"relation unreadable",
         FakeReply::envelope(groupsJson(2)),
         FakeReply::envelope(nullptr, 50000, QStringLiteral("忙"), 500),
         {kGroupsUnreadable},
         0},
        {"the service says not bookmarked",
         FakeReply::envelope(groupsJson(2)),
         FakeReply::envelope(relationJson(false)),
         {},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui = RecordingUi();
        makeWorld();
        openLoaded();
        server.enqueue("PUT", kBookmark, FakeReply::envelope({{"is_bookmarked", true}}));
        server.enqueue("GET", kGroups, c.groups);
        // Queued only where a read is expected. The server lives on across the cases, so an unused
        // reply could answer the read of a later one.
        if (c.relation)
            server.enqueue("GET", kRelation, *c.relation);
        const int relationReads = server.count("GET", kRelation);
        run(state->toggleBookmark());

        EXPECT_EQ(server.count("GET", kRelation) - relationReads, c.relation ? 1 : 0);
        EXPECT_EQ(ui.toastTexts(), c.toasts);
        ASSERT_EQ(ui.sheets.size(), c.sheets);
        if (c.sheets == 1) {
            EXPECT_EQ(ui.sheets[0].first.postId, QStringLiteral("501"));
            EXPECT_TRUE(ui.sheets[0].second) << "offered as a new bookmark";
        }
        EXPECT_TRUE(state->post()->isBookmarked) << "the bookmark stays whatever the groups do";
        EXPECT_FALSE(state->bookmarkGroupBusy());
        EXPECT_TRUE(state->postActions().contains(PostAction::bookmarkGroup));
    }
}

// The same findings as after a new bookmark, zero groups and no group on the relation, but a
// longer text, since here the user asked for the groups and is told there are none to choose from.
TEST_F(PostDetailStateTest, TheMenuEntryForGroupsSaysWhenThereAreNone)
{
    openLoaded(99, true);
    server.enqueue("GET", kGroups, FakeReply::envelope(groupsJson(0)));
    server.enqueue("GET", kRelation, FakeReply::envelope(relationJson(true)));
    run(state->runPostAction(PostAction::bookmarkGroup));
    EXPECT_EQ(ui.toastTexts(), QStringList{QStringLiteral("已加入全部收藏，暂无自定义分组")});
    EXPECT_TRUE(ui.sheets.isEmpty());

    // Not while the page is covered.
    ui.toasts.clear();
    ui.currentRoute = false;
    // Counted before the second try: a covered page must stop before the first request, not just
    // keep the sheet from opening.
    const int reads = server.count("GET", kGroups);
    run(state->runPostAction(PostAction::bookmarkGroup));
    EXPECT_EQ(server.count("GET", kGroups), reads);
    EXPECT_TRUE(ui.toasts.isEmpty());
}

// The group list is read again, but the relation is not, as there is no longer a bookmark to move.
// The menu loses its group entry with it.
TEST_F(PostDetailStateTest, RemovingABookmarkReloadsTheGroupsWithoutASheet)
{
    openLoaded(99, true);
    server.enqueue("DELETE", kBookmark, FakeReply::envelope({{"is_bookmarked", false}}));
    server.enqueue("GET", kGroups, FakeReply::envelope(groupsJson(2)));
    run(state->toggleBookmark());
    EXPECT_FALSE(state->post()->isBookmarked);
    EXPECT_EQ(server.count("GET", kGroups), 1);
    EXPECT_EQ(server.count("GET", kRelation), 0);
    EXPECT_TRUE(ui.sheets.isEmpty());
    EXPECT_FALSE(state->postActions().contains(PostAction::bookmarkGroup));
}

// Follow changes are ordered by when they happened. One heard while the post is still loading is
// kept and laid over the answer, which says not following; the page's own toggle then replaces it,
// and a later broadcast replaces the toggle.
TEST_F(PostDetailStateTest, AFollowChangeHeardBeforeThePostYieldsToThePagesOwnToggle)
{
    // Held so that the broadcasts are sure to arrive while there is no post to apply them to.
    open(FakeReply::held());
    waitForRequests("GET", kPost, 1);
    broadcastFollow(8, false); // another creator
    broadcastFollow(kCreator, true);
    ASSERT_TRUE(server.release("GET", kPost, FakeReply::envelope(postJson(99))));
    ASSERT_TRUE(waitUntil([&] { return state->post().has_value(); }));
    EXPECT_TRUE(state->post()->isFollowing) << "the change heard earlier is shown";

    // An unfollow, because the toggle starts from what is shown, and the remembered change shows
    // the creator as followed even though the service's post did not.
    server.enqueue("DELETE", kFollow, FakeReply::envelope(followJson(false, 10)));
    run(state->toggleFollow());
    EXPECT_FALSE(state->post()->isFollowing) << "the page's own toggle wins over the older change";

    // Any later change wins again; another creator's changes nothing.
    broadcastFollow(kCreator, true);
    EXPECT_TRUE(state->post()->isFollowing);
    // False is chosen so that a mistake would show: if the creator id were ignored, the followed
    // state set just above would be lost. The foreign account's change below works the same way.
    broadcastFollow(8, false);
    EXPECT_TRUE(state->post()->isFollowing);
    // Another account's change is not this page's.
    container->read(creatorFollowCoordinatorProvider.notifier())
        .publish(kCreator, SessionIdentity{99, QStringLiteral("7")}, false);
    EXPECT_TRUE(state->post()->isFollowing);
}

// The toggle after the broadcast goes out as a DELETE, which proves that the change reached the
// value the button works from and not only the display.
TEST_F(PostDetailStateTest, ALaterFollowChangeReachesALoadedPost)
{
    openLoaded();
    ASSERT_FALSE(state->post()->isFollowing);
    broadcastFollow(kCreator, true);
    EXPECT_TRUE(state->post()->isFollowing);
    server.enqueue("DELETE", kFollow, FakeReply::envelope(followJson(false, 10)));
    run(state->toggleFollow());
    EXPECT_FALSE(state->post()->isFollowing);
    EXPECT_EQ(server.count("DELETE", kFollow), 1);
}

// The announcement tells other pages about the follow. A final count of 11 goes with it; the same
// 11 marked as pending is withheld, so that nobody takes it for settled. A refused follow
// announces nothing and shows the service's message.
TEST_F(PostDetailStateTest, AFollowIsAnnouncedWithTheCountUnlessItIsStillPending)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        std::optional<bool> announced; // none: no announcement
        std::optional<qint64> followers;
        QStringList toasts;
    };
    const Case cases[] = {
        {"final count", FakeReply::envelope(followJson(true, 11)), true, 11, {}},
        {"count pending", FakeReply::envelope(followJson(true, 11, true)), true, std::nullopt, {}},
        {"refused",
         FakeReply::envelope(nullptr, 40300, QStringLiteral("不能关注"), 403),
         std::nullopt,
         std::nullopt,
         {QStringLiteral("不能关注")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui = RecordingUi();
        makeWorld();
        openLoaded();
        // Compared after the follow: the version has to move on, as it does on an account switch.
        const quint64 countVersion = state->thread().countVersion();
        const int follows = server.count("PUT", kFollow);
        server.enqueue("PUT", kFollow, FakeReply::held());
        TaskProbe<void> follow = start(state->toggleFollow());
        EXPECT_TRUE(state->followBusy());
        run(state->toggleFollow()); // absorbed
        waitForRequests("PUT", kFollow, follows + 1);
        ASSERT_TRUE(server.release("PUT", kFollow, c.reply));
        ASSERT_TRUE(waitUntil([&] { return follow.done(); }));
        EXPECT_EQ(server.count("PUT", kFollow), follows + 1);
        EXPECT_FALSE(state->followBusy());

        // The container is new for each case, so an event found here can only come from this
        // follow.
        const CreatorFollowCoordinatorState announced =
            container->read(creatorFollowCoordinatorProvider);
        ASSERT_EQ(announced.event.has_value(), c.announced.has_value());
        if (announced.event) {
            EXPECT_EQ(announced.event->creatorId, kCreator);
            EXPECT_EQ(announced.event->isFollowing, *c.announced);
            EXPECT_EQ(announced.event->followerCount, c.followers);
            EXPECT_GT(state->thread().countVersion(), countVersion);
        }
        // Without an announcement the post must still show what it loaded with, which is not
        // following.
        EXPECT_EQ(state->post()->isFollowing, c.announced.value_or(false));
        EXPECT_EQ(ui.toastTexts(), c.toasts);
    }
}

// The page, the shared interaction state and the discover list each hold a count for this post.
// One comment must take all three from 2 to 3; if the page added its own step to the shared one,
// the result would be 4.
TEST_F(PostDetailStateTest, ACommentSentHereCountsOnceEverywhere)
{
    ProviderSubscription discover =
        container->listen(discoverViewModelProvider, [](const DiscoverViewState &) {});
    server.enqueue("GET", kDiscovery,
                   FakeReply::envelope({{"items", json::array({postJson(99)})},
                                        {"next_cursor", nullptr},
                                        {"has_more", false}}));
    // Loaded before the comment is sent, so that the list has its own copy of the post with a
    // count of 2 to be brought up to date.
    run(container->read(discoverViewModelProvider.notifier()).ensureInitialLoad());
    openLoaded();
    ASSERT_EQ(state->post()->commentCount, 2);

    server.enqueue("POST", QStringLiteral("/api/v1/posts/501/comments"),
                   FakeReply::envelope({{"id", 900},
                                        {"post_id", kPostId},
                                        {"content", "写一条"},
                                        {"author", {{"id", kViewer}, {"display_name", "我"}}}}));
    run(state->thread().submitComment(QStringLiteral("写一条")));

    EXPECT_EQ(state->post()->commentCount, 3);
    const PostInteractionState interactions = container->read(postInteractionCoordinatorProvider);
    ASSERT_TRUE(interactions.posts.contains(kPostId));
    EXPECT_EQ(interactions.posts.value(kPostId).commentCount, 3) << "counted once, not twice";
    EXPECT_EQ(discoverTab().posts.value(0).commentCount, 3);
}

// The like's answer arrives after the switch and is a failure, which would normally show a toast.
// Its absence proves that the answer was matched to the account that asked. The busy flag cannot
// wait for that answer, or the new account would find its buttons dead.
TEST_F(PostDetailStateTest, AnAnswerForTheAccountBeforeIsDropped)
{
    openLoaded();
    server.enqueue("PUT", kLike, FakeReply::held());
    TaskProbe<void> like = start(state->toggleLike());
    waitForRequests("PUT", kLike, 1);
    // In place before the switch, which is what sets off the new read of the post.
    server.on("GET", kPost, FakeReply::envelope(postJson(99)));
    signInAs(QStringLiteral("43"));
    EXPECT_FALSE(state->likeBookmarkBusy()) << "the switch clears the busy flags";

    ASSERT_TRUE(server.release("PUT", kLike,
                               FakeReply::envelope(nullptr, 40000, QStringLiteral("失败"), 400)));
    ASSERT_TRUE(waitUntil([&] { return like.done(); }));
    EXPECT_TRUE(ui.toasts.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return state->post().has_value(); }));
    EXPECT_FALSE(state->post()->isLiked);
}

// Both tasks are suspended in a request when the state is destroyed. They must still run to their
// end once the answers are in, without failing and without reaching the page. The post is the
// viewer's own so that the deletion is a real one; it gets sent while the like is open.
TEST_F(PostDetailStateTest, AnAnswerAfterThePageClosedTouchesNothing)
{
    openLoaded(kViewer);
    server.enqueue("PUT", kLike, FakeReply::held());
    server.enqueue("DELETE", kDelete, FakeReply::held());
    TaskProbe<void> like = start(state->toggleLike());
    TaskProbe<void> remove = start(state->confirmAndDeletePost());
    waitForRequests("PUT", kLike, 1);
    waitForRequests("DELETE", kDelete, 1);
    // The probes keep the tasks alive, so what resumes below are coroutines whose state is already
    // gone.
    state.reset();
    ASSERT_TRUE(
        server.release("PUT", kLike, FakeReply::envelope({{"is_liked", true}, {"changed", true}})));
    ASSERT_TRUE(server.release("DELETE", kDelete, FakeReply::envelope(json::object())));
    ASSERT_TRUE(waitUntil([&] { return like.done() && remove.done(); }));
    // done() alone would also hold for a task that ended in an exception, so failure is checked
    // separately.
    EXPECT_FALSE(like.failed());
    EXPECT_FALSE(remove.failed());
    EXPECT_TRUE(ui.toasts.isEmpty());
    EXPECT_EQ(ui.leaves, 0);
}

} // namespace
