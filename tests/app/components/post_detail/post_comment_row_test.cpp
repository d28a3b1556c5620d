/*
 * Binds comments to a PostCommentRow and checks what its buttons, accessibility texts and height
 * become. The comment helper makes a base item, and CommentRowWorld binds it to one reused row, so
 * each bind must also undo what the previous one showed. The row holds no decisions of its own
 * here: taps come out as signals, and expanded text or a pending like takes effect when new
 * content is bound.
 */
#include "app/components/post/post_action_button.h"
#include "app/components/post_detail/post_comment_row.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The like count of 12345 is chosen for its short form: 12345 / 10000 is 1.2345, shown as 1.2万.
// The author name is the one expected in the avatar button's accessible name.
CommentItem comment(qint64 id, QString text, bool deleted = false,
                    std::optional<QString> state = std::nullopt)
{
    CommentItem item;
    item.id = id;
    item.author.id = 5;
    item.author.displayName = QStringLiteral("山野");
    item.content = std::move(text);
    item.likeCount = 12345;
    item.isDeleted = deleted;
    item.presentationState = std::move(state);
    return item;
}

class CommentRowWorld
{
public:
    CommentRowWorld()
    {
        window.resize(390, 300);
        row = new PostCommentRow(cache, &window);
        row->setGeometry(0, 0, 390, 200);
        window.show();
    }
    // Takes the content by value so that an empty author name can be filled in from the comment.
    // The resize must follow the bind, because heightForWidth depends on the bound text; draining
    // events then lets pending layout work finish before anything is checked.
    void bind(PostCommentRowContent content)
    {
        if (content.authorName.isEmpty())
            content.authorName = content.comment.author.displayName;
        row->bind(content);
        row->resize(390, row->heightForWidth(390));
        test::drainEvents();
    }

    QWidget window;
    std::shared_ptr<CommentTextLayoutCache> cache = makeCommentTextLayoutCache();
    PostCommentRow *row;
};

TEST(PostCommentRow, ADeletedCommentOffersNoActionsAndSaysWhy)
{
    struct Case
    {
        const char *state;
        const char *notice;
        CommentNoticeGroup group;
    };
    const Case cases[] = {
        {"temporarily_hidden", "系统提示：该评论暂不可见，等待平台审核",
         CommentNoticeGroup::temporarilyHidden},
        {"platform_removed", "系统提示：该评论因违规已移除", CommentNoticeGroup::platformRemoved},
        {"author_deleted", "系统提示：该评论已由作者删除", CommentNoticeGroup::other},
    };
    CommentRowWorld world;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        world.bind(
            {.comment = comment(1, QStringLiteral("原文"), true, QString::fromUtf8(c.state))});
        EXPECT_TRUE(world.row->likeButton()->isHidden());
        EXPECT_TRUE(world.row->moreButton()->isHidden());
        EXPECT_TRUE(world.row->replyButton()->isHidden());
        EXPECT_TRUE(world.row->accessibleDescription().startsWith(QString::fromUtf8(c.notice)));
        // The original text must not leak through the accessible description, even though the
        // bound comment still carries it.
        EXPECT_FALSE(world.row->accessibleDescription().contains(QStringLiteral("原文")));
        // Removal by the author has no group of its own and falls under other.
        EXPECT_EQ(deletedCommentNoticeGroup(world.row->content().comment), c.group);
    }
    // The three groups look different.
    EXPECT_NE(commentNoticeColor(CommentNoticeGroup::temporarilyHidden),
              commentNoticeColor(CommentNoticeGroup::platformRemoved));
    EXPECT_NE(commentNoticeColor(CommentNoticeGroup::platformRemoved),
              commentNoticeColor(CommentNoticeGroup::other));
}

TEST(PostCommentRow, ButtonsSayWhatTheyDo)
{
    struct Case
    {
        const char *what;
        bool liked;
        bool own;
        const char *like;
        const char *more;
    };
    const Case cases[] = {
        {"another's, not liked", false, false, "点赞评论", "举报评论"},
        {"own, liked", true, true, "取消点赞评论", "删除评论"},
    };
    CommentRowWorld world;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CommentItem item = comment(1, QStringLiteral("好看"));
        item.isLiked = c.liked;
        world.bind({.comment = item, .own = c.own});
        EXPECT_EQ(world.row->likeButton()->label(), QString::fromUtf8(c.like));
        // The count must be part of the accessible name whether or not the comment is liked, since
        // the label itself says only what a tap does.
        EXPECT_TRUE(world.row->likeButton()->accessibleName().contains(QStringLiteral("1.2万")))
            << world.row->likeButton()->accessibleName().toStdString();
        EXPECT_EQ(world.row->moreButton()->accessibleName(), QString::fromUtf8(c.more));
        EXPECT_EQ(world.row->replyButton()->accessibleName(), QStringLiteral("回复"));
        EXPECT_EQ(world.row->avatarButton()->accessibleName(),
                  QStringLiteral("查看山野的个人主页"));
    }
}

TEST(PostCommentRow, ALongTextOffersExpandAndTheRowGrowsWhenExpanded)
{
    CommentRowWorld world;
    const QString text = QString(QStringLiteral("很长的评论内容，")).repeated(50);
    world.bind({.comment = comment(1, text)});
    ASSERT_FALSE(world.row->toggleButton()->isHidden());
    EXPECT_EQ(world.row->toggleButton()->text(), QStringLiteral("展开"));
    // Kept from the clipped state, because the later bind replaces the content that this height is
    // measured from.
    const int clipped = world.row->heightForWidth(390);
    QSignalSpy toggled(world.row, &PostCommentRow::textToggled);
    world.row->toggleButton()->click();
    EXPECT_EQ(toggled.size(), 1);

    // The click above only emitted textToggled. Binding with textExpanded set is what switches the
    // button's text and makes the row taller.
    world.bind({.comment = comment(1, text), .textExpanded = true});
    EXPECT_EQ(world.row->toggleButton()->text(), QStringLiteral("收起"));
    EXPECT_GT(world.row->heightForWidth(390), clipped);

    // The same row goes from expanded long text to short text, so the toggle has to be hidden
    // again.
    world.bind({.comment = comment(2, QStringLiteral("短评"))});
    EXPECT_TRUE(world.row->toggleButton()->isHidden());
}

TEST(PostCommentRow, APendingLikeTakesNoTap)
{
    CommentRowWorld world;
    QSignalSpy likes(world.row, &PostCommentRow::likeClicked);
    world.bind({.comment = comment(1, QStringLiteral("好看")), .likePending = true});
    world.row->likeButton()->click();
    EXPECT_EQ(likes.size(), 0);
    // The spy still stands at zero here, so a count of one comes from this second tap alone, once
    // the pending flag is gone.
    world.bind({.comment = comment(1, QStringLiteral("好看"))});
    world.row->likeButton()->click();
    EXPECT_EQ(likes.size(), 1);
}

} // namespace
} // namespace orvat
