/*
 * Drives the post detail page, as a full page and as a comments sheet, through PostDetailScreen,
 * which answers the page's requests from a loopback server. A test sets its replies, either in the
 * constructor's prepare callback or before the action that needs them, then waits on the page's
 * state and settles before reading widgets. Requests finish in real time while slides and scrolls
 * run on the screen's own clock, so waitFor() and advance() are both needed. What the page shows
 * is checked against its list rows, and what it sent against the server's record.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/post/post_action_button.h"
#include "app/components/post_detail/post_comment_composer.h"
#include "app/components/post_detail/post_comment_row.h"
#include "app/components/post_detail/post_detail_action_bar.h"
#include "app/pages/post_detail/post_comments_sheet.h"
#include "app/pages/post_detail/post_detail_list.h"
#include "app/viewmodels/post_detail/post_comment_thread.h"
#include "app/viewmodels/post_detail/post_detail_state.h"
#include "framework/async/spawn.h"
#include "post_detail_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;
using Kind = PostDetailRow::Kind;

namespace {

// These paths must match those PostDetailScreen registers, because the tests use them to replace
// its replies and to count requests. The reads are under v2 and the view events under v1.
const QString kPost = QStringLiteral("/api/v2/posts/7");
const QString kComments = QStringLiteral("/api/v2/posts/7/comments");
const QString kViews = QStringLiteral("/api/v1/posts/7/view-events");

TEST(PostDetailPage, ALoadedPostShowsItsBodyActionsAndThreadInOneList)
{
    PostDetailScreen screen;
    ASSERT_TRUE(screen.waitForComments());
    screen.settle();
    PostDetailPage *page = screen.detail();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("帖子详情"));
    EXPECT_EQ(page->appBar()->backButton()->accessibleName(), QStringLiteral("返回"));
    ASSERT_NE(page->moreButton(), nullptr);
    EXPECT_TRUE(page->moreButton()->isVisible());
    EXPECT_EQ(page->moreButton()->accessibleName(), QStringLiteral("更多"));
    EXPECT_EQ(page->currentBody(), page->list());
    // Two comment rows stand for the two roots of the fixture page. Neither has replies, so no
    // threadActions row appears between them and the footer.
    EXPECT_EQ(screen.kinds(),
              (std::vector<Kind>{Kind::body, Kind::media, Kind::actions, Kind::commentHeader,
                                 Kind::comment, Kind::comment, Kind::footer, Kind::spacer}));

    // The rows in view are the pooled widgets, bound to what the list holds.
    QStringList shown;
    // Stays null unless a widget in view is bound to an actions row, hence the ASSERT before the
    // bar is used.
    PostDetailActionBar *bar = nullptr;
    for (PostDetailRowWidget *row : screen.shownRows()) {
        if (row->comment())
            shown.append(row->comment()->content().comment.content);
        if (row->row().kind == Kind::commentHeader)
            shown.append(row->text());
        // The row kind is checked as well as the pointer, so the bar is taken only from a widget
        // now bound to the actions row.
        if (row->actionBar() && row->row().kind == Kind::actions)
            bar = row->actionBar();
    }
    // The header says 3 although two comments are listed: the number is the post's comment_count,
    // which detailPost() defaults to 3, and the fixture's page carries no count of its own.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("全部评论 (3)"), QStringLiteral("第一条"),
                                  QStringLiteral("第二条")}));
    ASSERT_NE(bar, nullptr);
    // The 3 is the fixture's like_count.
    EXPECT_EQ(bar->likeButton()->accessibleName(), QStringLiteral("点赞 3"));
    EXPECT_EQ(bar->bookmarkButton()->accessibleName(), QStringLiteral("收藏"));

    // One view per page instance.
    EXPECT_EQ(screen.server.count("POST", kViews), 1);
    saveSnapshots(screen.window(), QStringLiteral("post_detail_page"));
}

TEST(PostDetailPage, APostThatCannotLoadShowsTheOutcomeOrTheRetry)
{
    {
        SCOPED_TRACE("gone (404): the author's moderation outcome");
        // The callback runs after the constructor has registered its own replies, so this on()
        // replaces the post's normal answer.
        PostDetailScreen screen(QStringLiteral("/posts/7"), [](PostDetailScreen &s) {
            s.server.on("GET", kPost, FakeReply::envelope(nullptr, 40400, "不存在", 404));
        });
        // detail() is tested on each poll because the page may not exist yet when the wait begins.
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.detail() && screen.detail()->state().postError(); }));
        screen.settle();
        EXPECT_EQ(screen.detail()->currentBody(), screen.detail()->dispositionBody());
        EXPECT_NE(screen.detail()->dispositionView(), nullptr);
        EXPECT_FALSE(screen.detail()->moreButton()->isVisible());
    }
    {
        SCOPED_TRACE("another failure: the error with a retry");
        PostDetailScreen screen(QStringLiteral("/posts/7"), [](PostDetailScreen &s) {
            // Enqueued rather than set with on(), so the failure is used up by the first read and
            // the retry below gets the post that the constructor registered.
            s.server.enqueue("GET", kPost, FakeReply::envelope(nullptr, 50000, "服务异常", 500));
        });
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.detail() && screen.detail()->state().postError(); }));
        screen.settle();
        PostDetailPage *page = screen.detail();
        // An ASSERT, since the lines below look for the label and the button inside this body.
        ASSERT_EQ(page->currentBody(), page->errorBody());
        EXPECT_NE(page->errorBody()->findChild<QLabel *>(), nullptr);
        EXPECT_EQ(page->errorBody()->findChild<QLabel *>()->text(),
                  QStringLiteral("动态详情暂时加载失败"));
        page->retryButton()->click();
        ASSERT_TRUE(screen.waitFor([&] { return page->state().post().has_value(); }));
        screen.settle();
        EXPECT_EQ(page->currentBody(), page->list());
    }
}

// Opens post 7's comments sheet over the profile page; null when it did not load.
PostDetailPage *openSheet(PostDetailScreen &screen)
{
    // The profile route builds a plain label under this object name. It serves as the widget the
    // sheet is opened from.
    QWidget *context = screen.window().findChild<QLabel *>(QStringLiteral("profile-page"));
    if (!context)
        return nullptr;
    FeedPost post;
    post.id = 7;
    // openPostCommentsSheet() is a coroutine and is not awaited here. Its progress is followed
    // through the page it creates.
    spawn(openPostCommentsSheet(context, post), QStringLiteral("test.sheet"));
    // The profile route is a QLabel, so the PostDetailPage that detail() finds is the sheet's. The
    // result is kept instead of returned at once, so that the slide is played out before the
    // caller measures or clicks.
    const bool loaded = screen.waitFor([&] {
        PostDetailPage *sheet = screen.detail();
        return sheet && sheet->state().post() && !sheet->state().thread().loading();
    });
    screen.advance(std::chrono::milliseconds(400)); // the sheet has slid in
    return loaded ? screen.detail() : nullptr;
}

TEST(PostDetailPage, TheCommentsSheetShowsOnlyTheThreadAndSendsNoView)
{
    PostDetailScreen screen(QStringLiteral("/users/11/profile"));
    PostDetailPage *sheet = openSheet(screen);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->commentsSheet());
    EXPECT_EQ(sheet->appBar()->title(), QStringLiteral("评论"));
    EXPECT_EQ(sheet->appBar()->backButton()->accessibleName(), QStringLiteral("关闭评论"));
    EXPECT_EQ(sheet->moreButton(), nullptr);
    const std::vector<Kind> kinds = screen.kinds();
    // front() on an empty vector is undefined, so an empty list has to stop the test here.
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), Kind::commentHeader);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::body), 0);
    // The fixture would answer a view event, so a count of zero means that the sheet sent none.
    EXPECT_EQ(screen.server.count("POST", kViews), 0);
    // 90 % of the window's height.
    EXPECT_NEAR(sheet->height(), screen.window().height() * 0.9, 24);
    saveSnapshots(*sheet->window(), QStringLiteral("post_detail_comments_sheet"));
}

TEST(PostDetailPage, TheCommentsSheetClosesByItsButtonOrEscape)
{
    struct Case
    {
        const char *what;
        // Receives the open sheet and performs the one gesture that should close it.
        std::function<void(PostDetailPage &)> close;
    };
    const Case cases[] = {
        {"关闭评论", [](PostDetailPage &sheet) { sheet.appBar()->backButton()->click(); }},
        {"Escape in the composer",
         [](PostDetailPage &sheet) {
             // The key has to start from the composer's editor, so the focus is put there first.
             sheet.composer()->focusEditor();
             QTest::keyClick(sheet.composer()->editor(), Qt::Key_Escape);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, since the previous one had its sheet closed.
        PostDetailScreen screen(QStringLiteral("/users/11/profile"));
        PostDetailPage *sheet = openSheet(screen);
        ASSERT_NE(sheet, nullptr);
        // Closing may delete the page. QPointer turns null in that case, where a raw pointer would
        // dangle, so the wait below accepts a page that is either gone or hidden.
        QPointer<PostDetailPage> alive(sheet);
        c.close(*sheet);
        screen.advance(std::chrono::milliseconds(400));
        EXPECT_TRUE(screen.waitFor([&] { return !alive || !alive->isVisible(); }));
    }
}

TEST(PostDetailPage, TheComposerSendsAndTheNewCommentComesFirst)
{
    PostDetailScreen screen;
    ASSERT_TRUE(screen.waitForComments());
    // Set after the page has opened, which is early enough because nothing is posted before Return
    // is pressed. The reply is comment 50 by user 42, the viewer.
    screen.server.on("POST", QStringLiteral("/api/v1/posts/7/comments"),
                     FakeReply::envelope(detailComment(50, 42, "新评论", 0)));
    PostDetailPage *page = screen.detail();
    CommentComposerEdit *field = page->composer()->editor();
    field->setFocus();
    // The blanks on both sides are there to be trimmed: the request body below must hold the bare
    // text.
    field->insertPlainText(QStringLiteral("  新评论 "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.server.count("POST", QStringLiteral("/api/v1/posts/7/comments")) == 1;
    }));
    // A counted request only means that the server has received it. The thread and the composer
    // are read once the submission has ended.
    ASSERT_TRUE(screen.waitFor([&] { return !page->state().thread().submitting(); }));
    screen.settle();
    const json body = screen.server.requestsTo("POST", QStringLiteral("/api/v1/posts/7/comments"))
                          .value(0)
                          .jsonBody();
    EXPECT_EQ(body.value("content", ""), "新评论");
    EXPECT_TRUE(page->composer()->text().isEmpty());
    const std::vector<PostDetailRow> &rows = page->list()->rows();
    // Guards the fixed indexes below. Rows 0 to 2 are body, media and actions, row 3 is the
    // comment header and row 4 the first comment.
    ASSERT_GT(rows.size(), 4u);
    // 3 from the post plus the one just sent.
    EXPECT_EQ(rows[3].commentCount, 4) << "the header counts the new comment";
    EXPECT_EQ(rows[4].comment.id, 50);
}

TEST(PostDetailPage, ADeepLinkScrollsItsReplyToAQuarterOfTheView)
{
    // Thirty roots, 100 to 129, make the list long enough to scroll. Neither the target 301 nor
    // its root 300 is among them, so both have to come from the context reply.
    PostDetailScreen screen(QStringLiteral("/posts/7?comment_id=301"), [](PostDetailScreen &s) {
        json roots = json::array();
        for (int i = 0; i < 30; ++i)
            roots.push_back(detailComment(100 + i, 12, "一条路过的评论", i));
        s.server.on("GET", kComments, FakeReply::envelope(commentPage(roots, false, 40)));
        json root = detailComment(300, 13, "较早的评论", 15);
        // detailComment() writes a reply_count of 0, which would contradict the reply that
        // follows.
        root["reply_count"] = 1;
        s.server.on("GET", QStringLiteral("/api/v2/posts/7/comments/301/context"),
                    FakeReply::envelope(
                        {{"available", true},
                         {"root_comment", root},
                         {"target_comment", detailComment(301, 14, "要看的回复", 14, 300)}}));
    });
    // The reply, the post and its first comments are read apart.
    ASSERT_TRUE(screen.waitFor([&] {
        // The highlight alone is not enough: a first page arriving later would still add rows and
        // move the target, so the network must be quiet too.
        return screen.detail() && screen.detail()->state().thread().highlightedId() == 301 &&
               screen.networkQuiet();
    }));
    screen.settle();
    EXPECT_TRUE(screen.detail()->list()->scrolling()) << "the scroll runs on the clock";
    // The scroll moves as this clock is advanced. The extra 50 ms take it past its last frame.
    screen.advance(std::chrono::milliseconds(PostDetailList::commentScrollDuration) +
                   std::chrono::milliseconds(50));
    screen.settle();
    PostDetailList *list = screen.detail()->list();
    // Rows are looked up by key because the index depends on where the context thread was placed
    // among the roots.
    const int row = list->rowOfKey(postDetailCommentKey(301));
    ASSERT_GE(row, 0);
    const int viewport = list->list()->viewport()->height();
    // A scroll bar at its maximum cannot bring the target up any further, and the quarter position
    // below would then prove nothing.
    ASSERT_LT(list->list()->verticalScrollBar()->value(),
              list->list()->verticalScrollBar()->maximum())
        << "the target is not clamped at the end";
    // viewport / 4 is an integer division, and the 1 px tolerance covers the rounding.
    EXPECT_NEAR(list->rowRect(row).top(), viewport / 4, 1);

    // The target is tinted.
    bool tinted = false;
    // Looks at the widgets in view, so this fails both when the target is not shown and when it is
    // shown untinted.
    for (PostDetailRowWidget *shown : screen.shownRows()) {
        if (shown->comment() && shown->comment()->content().comment.id == 301)
            tinted = shown->comment()->content().highlighted;
    }
    EXPECT_TRUE(tinted);
}

} // namespace
