// The comment thread's state against a loopback server on a virtual clock,
// through the app's own feed and content-owner clients.
#include "app/api/post/content_owner_repository.h"
#include "app/api/post/network_feed_repository.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/bookmark_group/bookmark_relation.h"
#include "app/session/session_store.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QHash>
#include <QList>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Lists are read from v2 and new comments are posted to v1, so requests to the two paths are
// counted apart although both belong to post 7.
const QString kComments = QStringLiteral("/api/v2/posts/7/comments");
const QString kCreate = QStringLiteral("/api/v1/posts/7/comments");
const QString kCursorStuck = QStringLiteral("评论分页游标没有向前推进");

QString contextPath(qint64 commentId)
{
    return QStringLiteral("/api/v2/posts/7/comments/%1/context").arg(commentId);
}

QString likePath(qint64 commentId)
{
    return QStringLiteral("/api/v1/comments/%1/like").arg(commentId);
}

QString deletePath(qint64 commentId)
{
    return QStringLiteral("/api/v2/me/content/comment/%1").arg(commentId);
}

// Written `minute` minutes after eight; the id stands for the time when none is given.
json comment(qint64 id, std::optional<int> minute = {}, qint64 author = 5)
{
    // The formatted time takes 20 characters plus the closing zero, so it fits for any minute of
    // two digits.
    char time[32];
    // Without a minute the id wraps at 60: id 20 gives 08:20, id 59 gives 08:59, but id 60 falls
    // back to 08:00. The thread sorts by time, so a test about order needs ids below 60 or an
    // explicit minute.
    std::snprintf(time, sizeof time, "2026-06-01T08:%02d:00Z",
                  static_cast<int>(minute.value_or(static_cast<int>(id % 60))));
    return {{"id", id},
            {"author", {{"id", author}, {"display_name", "用户" + std::to_string(author)}}},
            {"content", "评论" + std::to_string(id)},
            {"like_count", 1},
            {"reply_count", 0},
            {"viewer", {{"is_liked", false}}},
            {"created_at", time}};
}

// Takes its time from the id like a root does, so reply 30 sorts behind replies 11 and 12. The
// default author 5 is not the viewer; pass 42 for a comment of the viewer's own.
json reply(qint64 id, qint64 root, qint64 author = 5)
{
    json item = comment(id, {}, author);
    item["parent_id"] = root;
    return item;
}

// The count is set apart from the listed replies, so a root can claim 6 while listing 2. Whether
// more replies follow comes from the cursor alone: a null cursor means none.
json root(qint64 id, json replies, qint64 replyCount, json repliesCursor = nullptr)
{
    json item = comment(id);
    item["replies"] = std::move(replies);
    item["reply_count"] = replyCount;
    item["replies_next_cursor"] = repliesCursor;
    item["replies_has_more"] = !repliesCursor.is_null();
    return item;
}

json roots(std::initializer_list<qint64> ids)
{
    // Starting from an explicit array keeps an empty list as [] in the reply; a default json value
    // would be null.
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(comment(id));
    return items;
}

json page(json items, json next = nullptr, std::optional<bool> hasMore = {},
          std::optional<qint64> count = {})
{
    // The more flag follows the cursor unless it is given, which lets a test send the
    // contradiction of a null cursor with more announced.
    json data{{"items", std::move(items)},
              {"next_cursor", next},
              {"has_more", hasMore.value_or(!next.is_null())}};
    // Without a count the field is left out altogether, not sent as zero or null.
    if (count)
        data["comment_count"] = *count;
    return data;
}

// Keeps the order and any repeats, so one comparison with a list of ids checks sorting, gaps and
// duplicates together.
QList<qint64> idsOf(const QList<CommentItem> &comments)
{
    QList<qint64> ids;
    for (const CommentItem &c : comments)
        ids << c.id;
    return ids;
}

// Keeps nothing: the manager's current user is all the thread reads.
class NoPersistence final : public OVUserPersistence
{
public:
    QCoro::Task<> save(OVUser) override { co_return; }
    QCoro::Task<std::optional<OVUser>> load(QString) override { co_return std::nullopt; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// The page as the thread sees it: every call in a journal, scripted answers.
class RecordingUi final : public PostDetailUi
{
public:
    // Calls of different kinds share one list, so their order can be checked too. Most checks
    // compare the whole list; clear it between the phases of a test.
    QStringList journal;
    // Answers are taken from the front, one per question. An empty list answers no, so a deletion
    // nobody scripted does not go through.
    QList<bool> confirmations;
    QList<bool> reports;

    void toast(const QString &text, PostDetailToast kind) override
    {
        // The label is picked by the numeric value of the enum, so the order here has to match
        // PostDetailToast, and a further kind needs its own label.
        static const char *const kinds[] = {"toast: ", "success: ", "error: "};
        journal << QString::fromUtf8(kinds[static_cast<int>(kind)]) + text;
    }
    QCoro::Task<bool> confirmDelete(QString title, QString message) override
    {
        journal << QStringLiteral("confirm ") + title + ' ' + message;
        // The check for an empty list has to come first, since takeFirst must not be called on an
        // empty list.
        co_return !confirmations.isEmpty() && confirmations.takeFirst();
    }
    QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) override
    {
        journal << QStringLiteral("report %1 %2 %3").arg(targetType).arg(targetId).arg(title);
        co_return !reports.isEmpty() && reports.takeFirst();
    }
    void push(const QString &location) override { journal << QStringLiteral("push ") + location; }
    void leave() override { journal << QStringLiteral("leave"); }
    void sharePost(qint64 postId) override { journal << QStringLiteral("share %1").arg(postId); }
    QCoro::Task<> showBookmarkMoveSheet(BookmarkRelation, bool) override
    {
        journal << QStringLiteral("bookmark sheet");
        co_return;
    }
    bool isCurrentRoute() const override { return true; }
    // Runs the work at once, so a scroll put off to the next frame is already in the journal when
    // the load returns.
    void afterFrame(std::function<void()> work) override { work(); }
    void focusComposer() override { journal << QStringLiteral("focus"); }
    void clearComposer(bool) override { journal << QStringLiteral("clear composer"); }
    void showCommentHeader() override { journal << QStringLiteral("header"); }
    void scrollToComment(qint64 commentId) override
    {
        journal << QStringLiteral("scroll %1").arg(commentId);
    }
};

// The viewer is user 42 with a comment count of 9 on post 7.
class PostCommentThreadTest : public ImRestTest
{
protected:
    std::unique_ptr<ProviderContainer> container;
    RecordingUi ui;
    // Built on the container and the page above, so it is declared after them and has to go before
    // them.
    std::unique_ptr<PostCommentThread> thread;
    // Pages by "parent|cursor" ("|" is the first page of roots).
    QHash<QString, json> pages;
    // Counts the calls of onCommentCreated. It is not set back by open, so it adds up over a whole
    // test.
    int created = 0;

    // The handler looks into the map when a request arrives, so a test can add or replace pages
    // after the thread is open. Calling it again puts the handler back after a test has swapped it
    // for held replies.
    void servePages()
    {
        server.on("GET", kComments, [this](const RecordedRequest &request) {
            // A missing query item reads as an empty string. A request with parent_id 10 and
            // cursor r1 becomes "10|r1", one with cursor c1 alone becomes "|c1".
            const QString key = request.query.queryItemValue(QStringLiteral("parent_id")) + '|' +
                                request.query.queryItemValue(QStringLiteral("cursor"));
            // A page nobody scripted answers with a failure, so an unexpected request shows up as
            // an error and not as an empty list.
            if (!pages.contains(key))
                return FakeReply::envelope(nullptr, 50001, QStringLiteral("没有这一页"), 500);
            return FakeReply::envelope(pages.value(key));
        });
    }

    void SetUp() override
    {
        servePages();
        auto users = std::make_shared<OVUserManager>(std::make_shared<NoPersistence>());
        OVUser::Fields viewer;
        viewer.id = QStringLiteral("42");
        // The manager has to know user 42 before the thread is built, because ownership of a
        // comment is judged by its current user.
        runTask(users->cacheLoginUser(OVUser(viewer)));
        // The tokens name the same user 42 as the manager does. The repositories are the real
        // network ones on the fixture's client, so requests reach the loopback server.
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            feedRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<FeedRepository>(
                    std::make_shared<NetworkFeedRepository>(client));
            }),
            contentOwnerRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<ContentOwnerRepository>(
                    std::make_shared<NetworkContentOwnerRepository>(*client));
            }),
            ovUserManagerProvider.overrideWithValue(users),
        });
    }

    void TearDown() override
    {
        // The thread goes first because it was built on the container.
        thread.reset();
        container.reset();
    }

    // The thread of post 7, its first page loaded.
    void open(json first, std::optional<qint64> initialCommentId = {})
    {
        // Replaces an earlier first page, so a test can call open several times.
        pages.insert(QStringLiteral("|"), std::move(first));
        // On a second open the new thread is built before the assignment destroys the old one. A
        // test that wants the old one gone first resets it itself.
        thread = std::make_unique<PostCommentThread>(*container, 7, initialCommentId, ui);
        // Set before the first load, so no creation can slip past the counter.
        thread->onCommentCreated = [this] { ++created; };
        runTask(thread->loadComments(false));
        // A failed assertion here leaves open only; the calling test carries on.
        ASSERT_FALSE(thread->loading());
    }

    // Reply pages use the same path and are told apart by their parent_id. The count covers the
    // whole test, reloads and earlier opens included, so tests that open repeatedly compare
    // against a value taken before.
    int rootPageRequests() const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requestsTo("GET", kComments)) {
            if (!request.query.hasQueryItem(QStringLiteral("parent_id")))
                ++count;
        }
        return count;
    }

    // Changes the session store only and does not tell the thread; the test calls
    // resetForAccountSwitch itself.
    void signInAs(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        userId, SessionStore::Persist::No);
    }

    // Sends are numbered from 0 in the order they reached the server. A missing header reads as
    // empty, and two missing keys would compare equal, so one check for a key that is not empty is
    // needed beside the comparisons.
    QByteArray keyOf(int send) const
    {
        return server.requestsTo("POST", kCreate).at(send).header("idempotency-key").value_or("");
    }
};

TEST_F(PostCommentThreadTest, ANonAdvancingPageStopsPagingAndARetryStopsAgainWithoutDuplicates)
{
    // Three ways a page fails to lead on: its cursor is the one asked with, it has none though
    // more is announced, or its cursor is new but roots 2 and 3 are both listed already. In the
    // first two even the new roots 4 and 5 are not taken.
    const struct
    {
        const char *what;
        json second; // the page asked for with cursor "c1"
    } cases[] = {
        {"the same cursor again", page(roots({4, 5}), "c1")},
        {"no cursor while more is said", page(roots({4, 5}), nullptr, true)},
        {"a page of roots already listed", page(roots({2, 3}), "c2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pages.clear();
        pages.insert(QStringLiteral("|c1"), c.second);
        open(page(roots({1, 2, 3}), "c1", true, 9));
        // Requests of the earlier cases are still counted, so each case measures from its own
        // start.
        const int before = rootPageRequests();

        runTask(thread->loadMoreComments());
        EXPECT_EQ(thread->moreError(), kCursorStuck);
        EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{3, 2, 1})) << "the list as it was";
        EXPECT_FALSE(thread->loadingMore());

        // Distance 0 would normally start a load. While the paging error stands, both this call
        // and a plain loadMoreComments send nothing, so only the one earlier request is counted.
        thread->checkAutoPaging(0);
        runTask(thread->loadMoreComments());
        EXPECT_EQ(rootPageRequests(), before + 1) << "paging waits for the retry";

        // The retry asks with c1 again, since the cursor was kept when the page was refused, and
        // meets the same page.
        runTask(thread->retryMoreComments());
        EXPECT_EQ(rootPageRequests(), before + 2);
        EXPECT_EQ(thread->moreError(), kCursorStuck);
        EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{3, 2, 1}));
        EXPECT_EQ(thread->nextCursor(), QStringLiteral("c1"));
    }
}

TEST_F(PostCommentThreadTest, AutoPagingLoadsOnceNearTheEndAndMergesTheNewRootsInOrder)
{
    // The server lists 10, 30, 20; the thread puts the newest first by time, which gives 30, 20,
    // 10.
    open(page(roots({10, 30, 20}), "c1", true, 9));
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{30, 20, 10}));
    // Root 20 comes a second time and must stay single, while 25 belongs between 30 and 20 and 5
    // at the end. Two new roots are enough for the page to count as progress.
    pages.insert(QStringLiteral("|c1"), page(roots({25, 20, 5}), "c2"));

    // The limit is exclusive: a distance of 600 loads nothing, 599.5 does.
    thread->checkAutoPaging(600);
    thread->checkAutoPaging(5000);
    EXPECT_FALSE(thread->loadingMore()) << "far enough from the end";
    thread->checkAutoPaging(599.5);
    // A negative distance counts as near the end, but a load is already running, so no second
    // request follows. The total stays at 2: the first page and c1.
    thread->checkAutoPaging(-3);
    // The flag is set within the call itself, before any reply, which is what holds back the
    // second check.
    EXPECT_TRUE(thread->loadingMore());
    ASSERT_TRUE(waitUntil([this] { return !thread->loadingMore(); }));
    EXPECT_EQ(rootPageRequests(), 2) << "one further page at a time";
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{30, 25, 20, 10, 5}));
    EXPECT_EQ(thread->nextCursor(), QStringLiteral("c2"));
    EXPECT_FALSE(thread->moreError());

    // The last page adds one root to the five listed, making six, and ends the paging, so even
    // distance 0 starts nothing afterwards.
    pages.insert(QStringLiteral("|c2"), page(roots({1}), nullptr, false));
    runTask(thread->loadMoreComments());
    EXPECT_FALSE(thread->hasMore());
    EXPECT_EQ(thread->comments().size(), 6);
    thread->checkAutoPaging(0);
    EXPECT_FALSE(thread->loadingMore()) << "the end was reached";
}

TEST_F(PostCommentThreadTest, ADeepLinkedReplyIsMergedIntoItsRootWhichKeepsItsReplyPaging)
{
    // The listed root holds two of five replies and the cursor r10. The context's copy has newer
    // counts, 6 replies and 8 likes, but no cursor. The merge has to take the counts from the copy
    // and the reply paging from the list.
    json listed = root(10, json::array({reply(11, 10), reply(12, 10)}), 5, "r10");
    listed["like_count"] = 1;
    json fresh = root(10, json::array({reply(11, 10), reply(12, 10)}), 6);
    fresh["like_count"] = 8;
    pages.insert(QStringLiteral("|"), page(json::array({comment(20), listed}), "c1", true, 9));
    server.on(
        "GET", contextPath(30),
        FakeReply::envelope(
            {{"available", true}, {"root_comment", fresh}, {"target_comment", reply(30, 10)}}));
    // The page is handed over as a copy and stored again under the same key. The context is
    // fetched within this load, because the linked comment 30 is given.
    open(pages.value(QStringLiteral("|")), 30);

    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{20, 10})) << "merged, not added";
    const CommentItem &merged = thread->comments().at(1);
    EXPECT_EQ(idsOf(merged.replies), (QList<qint64>{11, 12, 30}));
    // Taking the null cursor of the context's root instead would cut off the replies not loaded
    // yet.
    EXPECT_EQ(merged.repliesNextCursor, QStringLiteral("r10"));
    EXPECT_TRUE(merged.repliesHasMore);
    EXPECT_EQ(merged.replyCount, 6);
    EXPECT_EQ(merged.likeCount, 8);
    // The target is a reply, so its root has to be open for the scroll to reach it.
    EXPECT_TRUE(thread->isExpanded(10));
    EXPECT_EQ(thread->highlightedId(), 30);
    EXPECT_EQ(ui.journal, (QStringList{"scroll 30"}));

    // A reload keeps the highlight and asks for the context no more.
    runTask(thread->loadComments(true));
    EXPECT_EQ(server.count("GET", contextPath(30)), 1);
    EXPECT_EQ(thread->highlightedId(), 30);
}

TEST_F(PostCommentThreadTest, ADeepLinkedRootUnderModerationKeepsTheServicesReplyCount)
{
    // Root 40 says it has 1 reply, but with target 43 two are held. With a presentation state the
    // service's 1 stands; without one the count becomes 2, matching the replies held.
    const struct
    {
        const char *what;
        json state;
        qint64 replyCount;
    } cases[] = {
        {"presented", "published", 1},
        {"no presentation", nullptr, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ui.journal.clear();
        json linked = root(40, json::array({reply(41, 40)}), 1);
        // The field is left out for the second case rather than sent as null.
        if (!c.state.is_null())
            linked["presentation_state"] = c.state;
        server.on("GET", contextPath(43),
                  FakeReply::envelope({{"available", true},
                                       {"root_comment", linked},
                                       {"target_comment", reply(43, 40)}}));
        // Root 40 is not on the first page, so it is added as a root of its own, behind 50 because
        // 08:40 is earlier than 08:50.
        open(page(roots({50}), nullptr, false, 3), 43);
        ASSERT_EQ(idsOf(thread->comments()), (QList<qint64>{50, 40})) << "added in order";
        EXPECT_EQ(thread->comments().at(1).replyCount, c.replyCount);
        EXPECT_EQ(idsOf(thread->comments().at(1).replies), (QList<qint64>{41, 43}));
    }
}

TEST_F(PostCommentThreadTest, AnUnavailableDeepLinkOnlyToastsAndAHighlightedRootStaysCollapsed)
{
    // Both comments are sent along although the link is unavailable, which shows that the
    // available flag decides: comment 60 is neither listed nor highlighted.
    server.on("GET", contextPath(60),
              FakeReply::envelope({{"available", false},
                                   {"root_comment", comment(60)},
                                   {"target_comment", comment(60)},
                                   {"reason", "deleted"}}));
    open(page(roots({1, 2}), nullptr, false, 2), 60);
    EXPECT_EQ(ui.journal, (QStringList{"error: 该评论已删除或不可用"}));
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{2, 1}));
    EXPECT_FALSE(thread->highlightedId());

    ui.journal.clear();
    // Root and target are the same comment here, so there is nothing to expand and only the
    // highlight and the scroll remain.
    server.on(
        "GET", contextPath(2),
        FakeReply::envelope(
            {{"available", true}, {"root_comment", comment(2)}, {"target_comment", comment(2)}}));
    // The first thread is released before the second is opened, so the journal holds the calls of
    // the second alone.
    thread.reset();
    open(page(roots({1, 2}), nullptr, false, 2), 2);
    EXPECT_EQ(thread->highlightedId(), 2);
    EXPECT_FALSE(thread->isExpanded(2)) << "a root target opens no replies";
    EXPECT_EQ(ui.journal, (QStringList{"scroll 2"}));
}

TEST_F(PostCommentThreadTest, ExpandingARootPagesItsRepliesUntilACursorRepeats)
{
    open(page(json::array({root(10, json::array({reply(11, 10), reply(12, 10)}), 6, "r1")}),
              nullptr, false, 7));
    // Reply 12 overlaps with the replies that came with the root and must not appear twice.
    pages.insert(QStringLiteral("10|r1"),
                 page(json::array({reply(12, 10), reply(13, 10), reply(14, 10)}), "r2"));
    // This page hands back the cursor it was asked with, so it is refused like a stuck page of
    // roots, and reply 15 is not taken from it.
    pages.insert(QStringLiteral("10|r2"), page(json::array({reply(15, 10)}), "r2"));

    // Opening the root also fetches the next reply page, because it still has the cursor r1.
    runTask(thread->toggleReplies(10));
    EXPECT_TRUE(thread->isExpanded(10));
    // Looked up anew after each load instead of keeping the pointer, since a load may change the
    // stored comments.
    const CommentItem *loaded = thread->findComment(10);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(idsOf(loaded->replies), (QList<qint64>{11, 12, 13, 14}));
    EXPECT_EQ(loaded->repliesNextCursor, QStringLiteral("r2"));
    EXPECT_FALSE(thread->hasReplyError(10));

    runTask(thread->loadMoreReplies(10));
    EXPECT_TRUE(thread->hasReplyError(10)) << "the cursor did not move";
    EXPECT_EQ(idsOf(thread->findComment(10)->replies), (QList<qint64>{11, 12, 13, 14}));
    EXPECT_FALSE(thread->isLoadingReplies(10));

    pages.insert(QStringLiteral("10|r2"), page(json::array({reply(15, 10)}), nullptr, false));
    // For replies the ordinary call serves as the retry: it asks for r2 again despite the error
    // and clears it. Roots differ, as they wait for retryMoreComments.
    runTask(thread->loadMoreReplies(10));
    EXPECT_FALSE(thread->hasReplyError(10));
    EXPECT_EQ(idsOf(thread->findComment(10)->replies), (QList<qint64>{11, 12, 13, 14, 15}));
    EXPECT_FALSE(thread->findComment(10)->repliesNextCursor);

    runTask(thread->toggleReplies(10));
    EXPECT_FALSE(thread->isExpanded(10));
    runTask(thread->toggleReplies(10));
    // The four requests are the first page of roots, r1, the stuck r2 and the repeated r2. Closing
    // and reopening the root adds none, since no cursor is left.
    EXPECT_EQ(server.requestsTo("GET", kComments).size(), 4) << "all replies were loaded";
}

TEST_F(PostCommentThreadTest, DeletingTheReplyTargetCancelsTheReplyAndReloadsFromTheFirstPage)
{
    pages.insert(QStringLiteral("|c1"), page(roots({1}), nullptr, false));
    // Reply 11 is by the viewer, so reportComment asks to delete it; for comments of other users
    // the same call opens the report page.
    open(page(
        json::array({root(10, json::array({reply(11, 10, 42), reply(12, 10)}), 2), comment(5)}),
        "c1", true, 4));
    runTask(thread->loadMoreComments());
    ASSERT_EQ(idsOf(thread->comments()), (QList<qint64>{10, 5, 1}));
    thread->startReply(11);
    ASSERT_EQ(thread->replyTarget()->id, 11);

    // Saying no must leave the server untouched. The reply target stays set, so the second round
    // can show that the deletion clears it.
    ui.confirmations = {false};
    runTask(thread->reportComment(11));
    EXPECT_EQ(server.count("DELETE", deletePath(11)), 0) << "not confirmed";

    server.on("DELETE", deletePath(11), FakeReply::envelope({{"deleted", true}}));
    pages.insert(QStringLiteral("|"), page(roots({10, 5}), "c1", true, 3));
    ui.journal.clear();
    ui.confirmations = {true};
    runTask(thread->reportComment(11));
    EXPECT_FALSE(thread->replyTarget());
    // The reload may still be running when reportComment returns, so the list is checked only once
    // loading is over.
    ASSERT_TRUE(waitUntil([this] { return !thread->loading(); }));
    // The three requests are the opening page, c1 and the reload. Root 1 came from c1, which is
    // not fetched again, so it leaves the list.
    EXPECT_EQ(rootPageRequests(), 3) << "the first page again, without cursor";
    EXPECT_EQ(server.requestsTo("GET", kComments).last().query.hasQueryItem("cursor"), false);
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{10, 5}));
    EXPECT_EQ(thread->commentCount(), 3);
    EXPECT_EQ(ui.journal, (QStringList{"confirm 删除这条评论？ 删除后将不再展示，原帖不受影响。",
                                       "success: 评论已删除"}));
}

TEST_F(PostCommentThreadTest, AnotherUsersCommentIsReportedAndAFailedDeleteKeepsTheThread)
{
    open(page(json::array({comment(1, 1, 42), comment(2, 2, 7)}), nullptr, false, 2));
    ui.reports = {true};
    runTask(thread->reportComment(2));
    EXPECT_EQ(ui.journal,
              (QStringList{"report comment 2 举报评论", "success: 举报已提交，平台会尽快处理"}));

    ui.journal.clear();
    ui.confirmations = {true};
    // The failure is in the envelope's code, and its message is shown to the user as it came.
    server.on("DELETE", deletePath(1),
              FakeReply::envelope(nullptr, 40301, QStringLiteral("无权删除")));
    runTask(thread->reportComment(1));
    EXPECT_EQ(ui.journal.last(), QStringLiteral("error: 无权删除"));
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{2, 1}));
    // Only the opening request was made: a failed deletion causes no reload.
    EXPECT_EQ(rootPageRequests(), 1);
}

TEST_F(PostCommentThreadTest, AReplyToACollapsedRootExpandsItAndRaisesTheCount)
{
    open(
        page(json::array({root(10, json::array({reply(11, 10), reply(12, 10), reply(13, 10)}), 3)}),
             nullptr, false, 9));
    // Kept to show that a send moves the version on. A first page asked for before that must not
    // overwrite the raised count.
    const quint64 version = thread->countVersion();
    thread->startReply(12);
    EXPECT_EQ(ui.journal, (QStringList{"focus"}));
    ASSERT_FALSE(thread->isExpanded(10));

    // The answer hangs under root 10 while naming reply 12 as the one answered, so the thread has
    // to place it by its parent.
    json answer = reply(40, 10, 42);
    answer["reply_to_comment_id"] = 12;
    server.enqueue("POST", kCreate, FakeReply::envelope(answer));
    runTask(thread->submitComment(QStringLiteral("  说得好 ")));
    // The text goes out trimmed, with the answered comment's id and no root id.
    EXPECT_EQ(server.requestsTo("POST", kCreate).at(0).jsonBody(),
              (json{{"content", "说得好"}, {"reply_to_comment_id", 12}}));
    EXPECT_TRUE(thread->isExpanded(10));
    EXPECT_EQ(idsOf(thread->findComment(10)->replies), (QList<qint64>{11, 12, 13, 40}));
    // Both counts rise by one without a reload: the root's from 3 to 4 and the post's from 9 to
    // 10.
    EXPECT_EQ(thread->findComment(10)->replyCount, 4);
    EXPECT_EQ(thread->commentCount(), 10);
    EXPECT_GT(thread->countVersion(), version);
    EXPECT_FALSE(thread->replyTarget());
    EXPECT_FALSE(thread->submitting());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(ui.journal.last(), QStringLiteral("clear composer"));

    // The new root is dated 08:00, earlier than root 10 at 08:10, and still comes first: a root
    // just written is put on top, not sorted by time.
    server.enqueue("POST", kCreate, FakeReply::envelope(comment(2, 0, 42)));
    runTask(thread->submitComment(QStringLiteral("新的")));
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{2, 10})) << "a new root comes first";
    EXPECT_EQ(thread->commentCount(), 11);
}

TEST_F(PostCommentThreadTest, TheLengthLimitCountsUtf16Units)
{
    // This character lies outside the basic plane and takes two UTF-16 units, so 500 of them make
    // exactly 1000 and 501 make 1002.
    const QString emoji = QString::fromUtf8("😀");
    const struct
    {
        const char *what;
        QString text;
        bool sent;
    } cases[] = {
        {"1000 characters", QString(1000, QChar(u'字')), true},
        {"1001 characters", QString(1001, QChar(u'字')), false},
        {"1000 characters within blanks", QStringLiteral("  ") + QString(1000, QChar(u'a')) + "\n",
         true},
        {"500 emoji are 1000 units", emoji.repeated(500), true},
        {"501 emoji are 1002 units", emoji.repeated(501), false},
    };
    open(page(json::array(), nullptr, false, 0));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ui.journal.clear();
        // Posts of earlier cases are still counted, so each case looks at the difference: 1 when
        // sent, 0 when refused before any request.
        const int before = server.count("POST", kCreate);
        server.enqueue("POST", kCreate, FakeReply::envelope(comment(100 + before, 1, 42)));
        runTask(thread->submitComment(c.text));
        EXPECT_EQ(server.count("POST", kCreate) - before, c.sent ? 1 : 0);
        if (!c.sent) {
            EXPECT_EQ(ui.journal, (QStringList{"toast: 评论不能超过 1000 字"}));
        }
    }
}

TEST_F(PostCommentThreadTest, ASendRepeatedAfterATimeOutKeepsItsKeyUntilTheTextOrTargetChanges)
{
    open(page(json::array({comment(1)}), nullptr, false, 1));
    // Sends a text whose answer is held back and moves the clock until the send gives up. An
    // assertion that fails in here leaves only the lambda.
    const auto timedOutSend = [this](const QString &text) {
        const int before = server.count("POST", kCreate);
        server.enqueue("POST", kCreate, FakeReply::held());
        TaskProbe<void> sending(thread->submitComment(text));
        EXPECT_TRUE(thread->submitting());
        // The request has to be at the server before the clock moves; otherwise keyOf could not
        // count on finding this send.
        ASSERT_TRUE(waitUntil([&] { return server.count("POST", kCreate) > before; }));
        // The clock is virtual, so the 61 seconds pass without waiting and are enough to end the
        // send with an error.
        advance(std::chrono::seconds(61));
        ASSERT_TRUE(waitUntil([&] { return sending.done(); }));
        EXPECT_FALSE(thread->submitting());
        EXPECT_TRUE(ui.journal.last().startsWith(QStringLiteral("error: ")));
    };

    timedOutSend(QStringLiteral("第一句"));
    timedOutSend(QStringLiteral(" 第一句  "));
    EXPECT_EQ(keyOf(1), keyOf(0)) << "the same trimmed text";
    EXPECT_FALSE(keyOf(0).isEmpty());

    timedOutSend(QStringLiteral("第一句！"));
    EXPECT_NE(keyOf(2), keyOf(1)) << "an edited text";

    // The text stays the same and only the target changes, from none to comment 1, so the new key
    // can come from nothing else.
    thread->startReply(1);
    timedOutSend(QStringLiteral("第一句！"));
    EXPECT_NE(keyOf(3), keyOf(2)) << "another target";

    // Same text and target as the send before, which failed, so the key is kept and the server can
    // recognise the repeat.
    server.enqueue("POST", kCreate, FakeReply::envelope(reply(50, 1, 42)));
    runTask(thread->submitComment(QStringLiteral("第一句！")));
    EXPECT_EQ(keyOf(4), keyOf(3)) << "the repeat that got through";

    server.enqueue("POST", kCreate, FakeReply::envelope(comment(51, 59, 42)));
    // The success cleared the target. Setting it again makes text and target equal to the last
    // send, so only the success explains the new key.
    thread->startReply(1);
    runTask(thread->submitComment(QStringLiteral("第一句！")));
    EXPECT_NE(keyOf(5), keyOf(4)) << "a success draws a new key";
}

TEST_F(PostCommentThreadTest, AResetDropsEveryPageAskedForBeforeIt)
{
    open(page(json::array({root(10, json::array({reply(11, 10)}), 4, "r1"), comment(3)}), "c1",
              true, 9));
    // A further page and a reply page of the old list wait at the server.
    server.on("GET", kComments, FakeReply::held());
    TaskProbe<void> more(thread->loadMoreComments());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    TaskProbe<void> replies(thread->toggleReplies(10));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 2; }));

    // New requests are answered from the map again, while the two held ones go on waiting.
    servePages();
    pages.insert(QStringLiteral("|"),
                 page(json::array({root(10, json::array(), 0), comment(4)}), "n1", true, 12));
    TaskProbe<void> reload(thread->loadComments(true));
    // The list is emptied at once, before the new page arrives, and the loading flags of the old
    // pages are dropped with it.
    EXPECT_TRUE(thread->comments().isEmpty());
    EXPECT_FALSE(thread->loadingMore()) << "the new list can page at once";
    EXPECT_FALSE(thread->isLoadingReplies(10));
    ASSERT_TRUE(waitUntil([&] { return reload.done(); }));
    ASSERT_EQ(idsOf(thread->comments()), (QList<qint64>{10, 4}));

    // The releases go in order of arrival, roots first and replies second. Were they taken, 8 and
    // 9 would join the list, the cursor would become "old" and root 10 would gain reply 12.
    ASSERT_TRUE(server.release(FakeReply::envelope(page(roots({8, 9}), "old", true))));
    ASSERT_TRUE(
        server.release(FakeReply::envelope(page(json::array({reply(12, 10)}), nullptr, false))));
    ASSERT_TRUE(waitUntil([&] { return more.done() && replies.done(); }));
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{10, 4})) << "the old pages are dropped";
    EXPECT_TRUE(thread->findComment(10)->replies.isEmpty());
    EXPECT_FALSE(thread->isExpanded(10));
    EXPECT_EQ(thread->nextCursor(), QStringLiteral("n1"));
    EXPECT_EQ(thread->commentCount(), 12);

    // A send completed while the next first page was on its way: its count is older.
    server.on("GET", kComments, FakeReply::held());
    TaskProbe<void> stale(thread->loadComments(true));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // Stands in for the finished send. The page's roots are still taken, but its count of 99 is
    // ignored and 12 stays.
    thread->raiseCountVersion();
    ASSERT_TRUE(server.release(FakeReply::envelope(page(roots({4}), nullptr, false, 99))));
    ASSERT_TRUE(waitUntil([&] { return stale.done(); }));
    EXPECT_EQ(idsOf(thread->comments()), (QList<qint64>{4}));
    EXPECT_EQ(thread->commentCount(), 12);
}

TEST_F(PostCommentThreadTest, ACommentLikeChangesOnlyItsLikeStateOneRequestAtATime)
{
    open(page(json::array({root(10, json::array({reply(11, 10)}), 1)}), nullptr, false, 2));
    server.enqueue("PUT", likePath(11), FakeReply::held());
    TaskProbe<void> liking(thread->toggleCommentLike(11));
    // The pending mark is set before the request is answered, so the second tap returns at once
    // without sending.
    EXPECT_TRUE(thread->isLikePending(11));
    runTask(thread->toggleCommentLike(11));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    ASSERT_TRUE(server.release(FakeReply::envelope({{"is_liked", true},
                                                    {"changed", true},
                                                    {"like_count", 30},
                                                    {"projection_pending", false}})));
    ASSERT_TRUE(waitUntil([&] { return liking.done(); }));
    EXPECT_EQ(server.count("PUT", likePath(11)), 1) << "the second tap was ignored";
    const CommentItem *liked = thread->findComment(11);
    EXPECT_TRUE(liked->isLiked);
    // The number is the server's 30, not the old 1 raised by one. The content is not part of the
    // answer and must survive the update.
    EXPECT_EQ(liked->likeCount, 30);
    EXPECT_EQ(liked->content, QStringLiteral("评论11"));
    EXPECT_FALSE(thread->isLikePending(11));

    // A refused like shows the server's message and leaves the comment not liked.
    server.enqueue("PUT", likePath(10),
                   FakeReply::envelope(nullptr, 42901, QStringLiteral("点赞太频繁")));
    runTask(thread->toggleCommentLike(10));
    EXPECT_EQ(ui.journal.last(), QStringLiteral("error: 点赞太频繁"));
    EXPECT_FALSE(thread->findComment(10)->isLiked);
}

TEST_F(PostCommentThreadTest, WorkOfTheOldAccountIsDroppedAfterASwitch)
{
    open(page(json::array({comment(1), comment(2)}), nullptr, false, 2));
    thread->startReply(1);
    // Both requests wait at the server across the switch. They are released by method and path
    // later, so the order of their arrival does not matter.
    server.enqueue("POST", kCreate, FakeReply::held());
    server.enqueue("PUT", likePath(2), FakeReply::held());
    TaskProbe<void> sending(thread->submitComment(QStringLiteral("旧账号的评论")));
    TaskProbe<void> liking(thread->toggleCommentLike(2));
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 2; }));

    const quint64 generation = thread->generation();
    const quint64 version = thread->countVersion();
    // The session changes first and the thread is reset afterwards, while the old requests are
    // still open.
    signInAs(QStringLiteral("43"));
    thread->resetForAccountSwitch();
    EXPECT_TRUE(thread->comments().isEmpty());
    EXPECT_FALSE(thread->commentCount());
    EXPECT_FALSE(thread->replyTarget());
    EXPECT_FALSE(thread->submitting()) << "the new account can write at once";
    EXPECT_FALSE(thread->isLikePending(2));
    // The generation moves on so that late results can be told from new ones, and the count
    // version so that an older count is not taken.
    EXPECT_GT(thread->generation(), generation);
    EXPECT_GT(thread->countVersion(), version);

    // The old account's answers arrive as successes. The comment must not enter the empty list,
    // the creation callback must not run, and the composer, which may hold the new account's text,
    // must not be cleared.
    ASSERT_TRUE(server.release("POST", kCreate, FakeReply::envelope(comment(3, 3, 42))));
    ASSERT_TRUE(server.release("PUT", likePath(2),
                               FakeReply::envelope({{"is_liked", true}, {"changed", true}})));
    ASSERT_TRUE(waitUntil([&] { return sending.done() && liking.done(); }));
    EXPECT_TRUE(thread->comments().isEmpty());
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(ui.journal.filter(QStringLiteral("clear composer")).isEmpty());
}

} // namespace
