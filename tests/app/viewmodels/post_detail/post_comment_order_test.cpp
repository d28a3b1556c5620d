// The pure rules of the comment thread: orders, merges and what a row says.
#include "app/viewmodels/post_detail/post_comment_order.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A comment written `second`s after a fixed minute; none without a time.
CommentItem at(qint64 id, std::optional<int> second, QString content = {})
{
    CommentItem comment;
    comment.id = id;
    // Without a second the time stays unset, which the order tests rely on. at(1, 10) is 08:00:10
    // UTC, converted to local time.
    if (second)
        comment.createdAt =
            QDateTime(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC).addSecs(*second).toLocalTime();
    // An empty text leaves the field at its default instead of storing an empty string.
    if (!content.isEmpty())
        comment.content = content;
    return comment;
}

// All deleted comments share second 0, so their state is what sets them apart. Passing no state
// gives a deleted comment whose reason is unknown.
CommentItem deleted(qint64 id, std::optional<QString> state)
{
    CommentItem comment = at(id, 0);
    comment.isDeleted = true;
    comment.presentationState = std::move(state);
    return comment;
}

// Keeps the order and any repeats, so one comparison of ids checks both sorting and the removal of
// duplicates.
QList<qint64> idsOf(const QList<CommentItem> &comments)
{
    QList<qint64> ids;
    for (const CommentItem &comment : comments)
        ids << comment.id;
    return ids;
}

// In each row the replies are the exact reverse of the roots, ties and missing times included.
// Three comments at second 10 give 9, 7, 5 as roots and 5, 7, 9 as replies.
TEST(PostCommentOrder, RootsAreNewestFirstRepliesOldestFirstAndTiesGoByIdEachWay)
{
    const struct
    {
        const char *what;
        QList<CommentItem> input;
        QList<qint64> roots;
        QList<qint64> replies;
    } cases[] = {
        {"times decide", {at(1, 10), at(2, 30), at(3, 20)}, {2, 3, 1}, {1, 3, 2}},
        {"equal times", {at(5, 10), at(9, 10), at(7, 10)}, {9, 7, 5}, {5, 7, 9}},
        {"no time is the oldest",
         {at(4, std::nullopt), at(2, 0), at(3, std::nullopt)},
         {2, 4, 3},
         {3, 4, 2}},
        {"duplicates collapse", {at(1, 10), at(2, 20), at(1, 10)}, {2, 1}, {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(idsOf(sortRootComments(c.input)), c.roots);
        EXPECT_EQ(idsOf(sortReplies(c.input)), c.replies);
    }
}

// The full sort serves as the expected value, so the two functions cannot drift apart. In the
// first row the seconds 40, 30, 25, 20, 10, 5 give the ids 6, 3, 4, 2, 1, 5.
TEST(PostCommentOrder, InsertingIntoAnOrderedListGivesTheFullSortsOrder)
{
    const struct
    {
        const char *what;
        QList<CommentItem> listed;
        QList<CommentItem> incoming;
    } cases[] = {
        {"between and around", {at(1, 10), at(2, 20), at(3, 30)}, {at(4, 25), at(5, 5), at(6, 40)}},
        {"equal times", {at(5, 10), at(9, 10), at(7, 10)}, {at(8, 10), at(4, 10), at(10, 10)}},
        {"no times", {at(3, std::nullopt), at(2, 0)}, {at(1, std::nullopt), at(4, std::nullopt)}},
        {"into nothing", {}, {at(2, 1), at(1, 1), at(2, 1)}},
        {"nothing new", {at(2, 1), at(1, 1)}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Insertion expects a list that is already ordered, hence the sort around the listed part.
        // The incoming comments may come in any order and may repeat an id.
        EXPECT_EQ(idsOf(insertRootComments(sortRootComments(c.listed), c.incoming)),
                  idsOf(sortRootComments(c.listed + c.incoming)));
    }
}

// Comment 1 moves from second 10 to second 30 and so passes comment 2. Keeping the later content
// at the earlier place would fail here, since roots must start with it and replies must end with
// it.
TEST(PostCommentOrder, ALaterCopyOfADuplicateWinsEvenWhenItsTimeMoved)
{
    const QList<CommentItem> input{at(1, 10, QStringLiteral("旧")), at(2, 20),
                                   at(1, 30, QStringLiteral("新"))};
    const QList<CommentItem> roots = sortRootComments(input);
    ASSERT_EQ(idsOf(roots), (QList<qint64>{1, 2}));
    EXPECT_EQ(roots.first().content, QStringLiteral("新"));
    EXPECT_EQ(sortReplies(input).last().content, QStringLiteral("新"));
}

// The listed copy may have loaded further pages of replies, which a fresh copy with only a few
// previews knows nothing about. Taking the fresh one as it is would lose reply 12 and the cursor
// for the next page.
TEST(PostCommentOrder, AMergedRootKeepsItsPagingAndTakesTheFresherReplies)
{
    CommentItem listed = at(10, 0);
    listed.replies = {at(11, 1, QStringLiteral("旧")), at(12, 2)};
    listed.repliesNextCursor = QStringLiteral("r2");
    listed.repliesHasMore = true;
    listed.replyCount = 6;
    listed.likeCount = 1;
    CommentItem fresh = at(10, 0);
    // Out of order and overlapping on purpose: 30 is new, 11 is a newer version of a listed reply.
    // The union must come out oldest first, as 11, 12, 30.
    fresh.replies = {at(30, 9), at(11, 1, QStringLiteral("新"))};
    fresh.replyCount = 3;
    fresh.likeCount = 4;

    const CommentItem merged = mergeRootComment(listed, fresh);
    EXPECT_EQ(idsOf(merged.replies), (QList<qint64>{11, 12, 30}));
    EXPECT_EQ(merged.replies.first().content, QStringLiteral("新"));
    EXPECT_EQ(merged.repliesNextCursor, QStringLiteral("r2"));
    EXPECT_TRUE(merged.repliesHasMore);
    EXPECT_EQ(merged.replyCount, 6) << "the larger count";
    EXPECT_EQ(merged.likeCount, 4) << "the fresher copy's own fields";
}

// A collapsed thread shows two previews, and the label gives the reply count less those shown as
// content. Three replies with two visible previews leave 1; with both previews removed all 3
// remain. A count of 1 below two previews gives no usable number, so the label goes without one.
TEST(PostCommentOrder, ThreadActionsCountOnlyThePreviewsShownAsContent)
{
    const auto root = [](QList<CommentItem> replies, qint64 replyCount, bool more) {
        CommentItem r = at(10, 0);
        r.replies = std::move(replies);
        r.replyCount = replyCount;
        r.repliesHasMore = more;
        // The cursor is set only together with the flag, so a root that has more always has a
        // place to continue from.
        if (more)
            r.repliesNextCursor = QStringLiteral("next");
        return r;
    };
    const auto expand = [](const char *label) {
        return QList<ThreadAction>{{ThreadActionKind::expandReplies, QString::fromUtf8(label)}};
    };
    const ThreadAction collapse{ThreadActionKind::collapse, QStringLiteral("收起")};
    const struct
    {
        const char *what;
        CommentItem root;
        // Given by position in each row. The loading row also sets failed, which shows that a
        // running load hides the earlier failure and its retry action.
        bool expanded, loading, failed;
        QList<ThreadAction> actions;
    } cases[] = {
        {"one more than the previews", root({at(1, 1), at(2, 2), at(3, 3)}, 3, false), false, false,
         false, expand("展开 1 条回复")},
        {"both previews removed",
         root({deleted(1, "platform_removed"), deleted(2, {}), at(3, 3)}, 3, false), false, false,
         false, expand("展开 3 条回复")},
        {"a preview awaiting review still shows",
         root({deleted(1, "temporarily_hidden"), at(2, 2), at(3, 3)}, 3, false), false, false,
         false, expand("展开 1 条回复")},
        {"a count below the previews", root({at(1, 1), at(2, 2)}, 1, true), false, false, false,
         expand("展开更多回复")},
        {"nothing beyond the previews",
         root({at(1, 1), at(2, 2)}, 2, false),
         false,
         false,
         false,
         {}},
        {"expanded while loading",
         root({at(1, 1)}, 5, true),
         true,
         true,
         true,
         {{ThreadActionKind::loadingReplies, QString()}, collapse}},
        {"expanded after a failure",
         root({at(1, 1)}, 5, true),
         true,
         false,
         true,
         {{ThreadActionKind::retryReplies, QStringLiteral("加载失败，点击重试")}, collapse}},
        {"expanded with more",
         root({at(1, 1)}, 5, true),
         true,
         false,
         false,
         {{ThreadActionKind::moreReplies, QStringLiteral("展开更多回复")}, collapse}},
        {"expanded, all loaded", root({at(1, 1)}, 1, false), true, false, false, {collapse}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(threadActions(c.root, c.expanded, c.loading, c.failed), c.actions);
    }
    // Three replies are loaded, but the collapsed view stops after the first two.
    const CommentItem three = root({at(1, 1), at(2, 2), at(3, 3)}, 3, false);
    EXPECT_EQ(idsOf(shownReplies(three, false)), (QList<qint64>{1, 2}));
    EXPECT_EQ(idsOf(shownReplies(three, true)), (QList<qint64>{1, 2, 3}));
}

// Wording and group are chosen separately: a comment deleted by its author has its own text but
// falls into the general group. An unknown state such as archived gets a neutral text that names
// no reason, while a missing state reads as plainly deleted.
TEST(PostCommentOrder, ADeletedCommentIsWordedAndGroupedByItsState)
{
    const struct
    {
        std::optional<QString> state;
        const char *notice;
        CommentNoticeGroup group;
    } cases[] = {
        {QStringLiteral("temporarily_hidden"), "系统提示：该评论暂不可见，等待平台审核",
         CommentNoticeGroup::temporarilyHidden},
        {QStringLiteral("platform_removed"), "系统提示：该评论因违规已移除",
         CommentNoticeGroup::platformRemoved},
        {QStringLiteral("author_deleted"), "系统提示：该评论已由作者删除",
         CommentNoticeGroup::other},
        {std::nullopt, "系统提示：该评论已删除", CommentNoticeGroup::other},
        {QStringLiteral("archived"), "系统提示：该评论暂不可见", CommentNoticeGroup::other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(deletedCommentNotice(deleted(1, c.state)), QString::fromUtf8(c.notice));
        EXPECT_EQ(deletedCommentNoticeGroup(deleted(1, c.state)), c.group);
    }
}

// The highlight is a start and a length within the full text, so both must follow the name.
TEST(PostCommentOrder, AReplyToAReplyHighlightsTheMentionOnly)
{
    const ReplyPrefix prefix = replyPrefix(QStringLiteral("小明"));
    EXPECT_EQ(prefix.text, QStringLiteral("回复 @小明："));
    // In this text the mention starts at index 3, after two characters and a space, and is 3 long.
    // The closing colon stays outside the highlight.
    EXPECT_EQ(prefix.text.mid(prefix.highlightStart, prefix.highlightLength),
              QStringLiteral("@小明"));
}

} // namespace
