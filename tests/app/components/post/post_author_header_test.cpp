/*
 * Checks the author line of a post: how its width is shared with a trailing widget, who receives
 * taps on avatar and name, what it tells a screen reader and how the avatar is drawn. Headers are
 * filled through bind() and then placed in the test window; one test puts the header inside a feed
 * card to see which of the two reports a tap. The last test saves pictures of the header with a
 * follow button, idle and busy.
 */
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_follow_button.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A trailing part that asks for a given width.
class WideTag : public QWidget
{
public:
    explicit WideTag(int width)
        : m_width(width)
    {}
    QSize sizeHint() const override { return {m_width, 24}; }

private:
    int m_width;
};

class PostAuthorHeaderTest : public test::ImageTestWindow
{
protected:
    // The content is bound before the header is placed because the height comes from sizeHint(),
    // which is read after binding. The width is the caller's and the window takes the widget over
    // through place().
    PostAuthorHeader *header(PostAuthorHeaderContent content, int width = 360)
    {
        auto *shown = new PostAuthorHeader;
        shown->bind(std::move(content));
        return place(shown, {0, 0, width, shown->sizeHint().height()});
    }
    static PostAuthorHeaderContent author()
    {
        return {.name = QStringLiteral("山野"),
                .avatarUrl = QString(),
                .timeLabel = QStringLiteral("3分钟前"),
                .verified = true};
    }
};

TEST_F(PostAuthorHeaderTest, TheTrailingPartTakesAtMostFortyPercentOfTheWidth)
{
    struct Case
    {
        int headerWidth;
        int asked;
        int given;
    };
    // The share is 40 % of the header's width: 300 gives 120, so a wish for 250 is cut to 120
    // while 80 is granted as it is. At 360 the share is 144, which checks the limit itself.
    const Case cases[] = {
        {300, 250, 120}, // cut to 40 %
        {300, 80, 80},   // narrower than its share: as asked
        {360, 144, 144}, // exactly its share
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        PostAuthorHeader *shown = header(author(), c.headerWidth);
        shown->setTrailing(new WideTag(c.asked));
        settle();
        const QRect trailing = shown->trailing()->geometry();
        EXPECT_EQ(trailing.width(), c.given);
        // QRect::right() is left plus width minus 1, so a part flush with the end of a 300 pixel
        // header has its right edge at 299.
        EXPECT_EQ(trailing.right(), c.headerWidth - 1) << "at the end of the row";
        EXPECT_LT(shown->nameBlock()->geometry().right(), trailing.left())
            << "the name block fills what is left";
        EXPECT_GE(shown->nameBlock()->geometry().left(), PostAuthorHeader::tapAreaSide);
        delete shown;
    }
}

TEST_F(PostAuthorHeaderTest, AvatarAndNameTakeTapsOnlyWhenTheHeaderHasATapAction)
{
    PostAuthorHeaderContent content = author();
    content.tappable = true;
    // The keys become the object names of the two areas, which is how findChild() reaches them
    // below.
    content.avatarKey = QStringLiteral("post-author-avatar");
    content.nameKey = QStringLiteral("post-author-name");
    auto *shownHeader = new PostAuthorHeader;
    shownHeader->bind(content);
    auto *card = new PostFeedCard(shownHeader, nullptr, nullptr);
    card->setTexts(QStringLiteral("标题"), QString(), std::nullopt);
    // The height is asked for after setTexts(), since the title is part of it.
    place(card, {0, 0, 390, card->heightForWidth(390)});
    QSignalSpy headerTaps(shownHeader, &PostAuthorHeader::tapped);
    QSignalSpy cardTaps(card, &PostFeedCard::tapped);

    QWidget *avatar = card->findChild<QWidget *>(QStringLiteral("post-author-avatar"));
    QWidget *name = card->findChild<QWidget *>(QStringLiteral("post-author-name"));
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(avatar->size(), QSize(44, 44));
    click(avatar);
    click(name);
    EXPECT_EQ(headerTaps.count(), 2);
    EXPECT_EQ(cardTaps.count(), 0);

    content.tappable = false;
    // Binds the same header again, and the avatar and name pointers found earlier are clicked once
    // more. bind() therefore has to keep these widgets and update them in place.
    shownHeader->bind(content);
    click(avatar);
    click(name);
    EXPECT_EQ(headerTaps.count(), 2);
    EXPECT_EQ(cardTaps.count(), 2) << "without a tap action the card takes the tap";
}

TEST_F(PostAuthorHeaderTest, TheNameBlockSaysNameBadgeAndTime)
{
    PostAuthorHeader *shown = header(author());
    // The parts are joined with a full-width comma, and an unverified author loses the middle part
    // together with its comma. The second bind also shows that the name is not left over from the
    // first content.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown->nameBlock())->text(QAccessible::Name),
              QStringLiteral("山野，已认证，3分钟前"));
    PostAuthorHeaderContent plain = author();
    plain.verified = false;
    shown->bind(plain);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown->nameBlock())->text(QAccessible::Name),
              QStringLiteral("山野，3分钟前"));
}

TEST_F(PostAuthorHeaderTest, AnAvatarPictureIsShownInItsCircle)
{
    servePng(QStringLiteral("/avatar.png"), QSize(600, 400), QColor(0xD9, 0x77, 0x06));
    PostAuthorHeaderContent content = author();
    content.avatarUrl = url(QStringLiteral("/avatar.png"));
    PostAuthorHeader *shown = header(content);
    // The picture arrives asynchronously, so the avatar is rendered again and again until its
    // middle has the served colour. The picture is a single colour, so whichever part of the 600
    // by 400 image is shown gives the same result.
    ASSERT_TRUE(waitFor([&] {
        return test::renderWidget(*shown->avatar(), 1).pixelColor(22, 22) ==
               QColor(0xD9, 0x77, 0x06);
    }));
    const QImage image = test::renderWidget(*shown->avatar(), 1);
    // Even a circle of radius 22 around (22, 22) would not reach (3, 3): the distance is 19 times
    // the square root of 2, about 26.9.
    EXPECT_NE(image.pixelColor(3, 3), QColor(0xD9, 0x77, 0x06)) << "round: the corners stay clear";
}

TEST_F(PostAuthorHeaderTest, Snapshots)
{
    for (const bool busy : {false, true}) {
        auto *follow = new PostFollowButton;
        follow->setBusy(busy);
        PostAuthorHeaderContent content = author();
        content.name = QStringLiteral("山野里的摄影师阿青");
        PostAuthorHeader *shown = header(content, 390);
        shown->setTrailing(follow);
        settle();
        // At 390 the trailing share is 156 pixels. The button must get its full wished width in
        // both states, even beside a long name, or the snapshot would show it cut.
        EXPECT_EQ(follow->width(), follow->sizeHint().width());
        test::saveSnapshots(*shown, busy ? QStringLiteral("post_author_header_follow_busy")
                                         : QStringLiteral("post_author_header_follow_idle"));
        delete shown;
    }
}

} // namespace
} // namespace orvat
