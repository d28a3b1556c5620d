/*
 * Binds posts to a NewCreatorPostCard and checks what its inner parts receive: the author header,
 * the feed card, the media grid, the follow button and the actions. The card lives in a
 * ProviderScope that carries a virtual clock, a fake server's address and a signed-in session.
 * Tests go through bind(), which sets the post before it measures the height, and read the two
 * signal spies to see which tap was reported. One card is bound more than once, so state left over
 * from an earlier post would show up.
 */
#include "app/api/client/network_client_provider.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/home/new_creator_post_card.h"
#include "app/components/post/post_author_header.h"
#include "app/components/post/post_feed_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/components/post/post_list_actions.h"
#include "app/components/post/post_media_grid.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Posts differ in id and cover; the rest is fixed so that the tests can compare texts. creatorId 7
// and authorId 70 are distinct, which shows up any mix-up between them. isFollowing keeps its
// default unless a test sets it.
HomePost homePost(qint64 id, QString cover)
{
    HomePost p;
    p.id = id;
    p.creatorId = 7;
    p.authorId = 70;
    p.creatorName = QStringLiteral("阿青");
    p.joinedLabel = QStringLiteral("入驻 3 天");
    p.title = QStringLiteral("湖边的第一张照片");
    p.content = QStringLiteral("刚入驻，先分享一张傍晚的湖面。");
    p.coverUrl = std::move(cover);
    p.likeCount = 12;
    p.commentCount = 3;
    return p;
}

class NewCreatorPostCardTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        // The overrides have to be in place before the card is created, as it is built inside this
        // scope.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
        });
        scope->resize(390, 700);
        card = new NewCreatorPostCard(scope.get());
        scope->show();
        opens = std::make_unique<QSignalSpy>(card, &NewCreatorPostCard::openRequested);
        follows = std::make_unique<QSignalSpy>(card, &NewCreatorPostCard::followRequested);
    }
    void TearDown() override
    {
        // The spies go first because they watch the card, and the card is deleted with the scope
        // that is its parent. The pointer in card dangles from then on.
        opens.reset();
        follows.reset();
        scope.reset();
        settle();
    }
    void bind(const HomePost &p, bool showFollow)
    {
        card->setPost(p, showFollow);
        // The height depends on the bound post, so it is asked for after setPost; a post without a
        // cover comes out lower.
        card->setGeometry(0, 0, 390, card->heightForWidth(390));
        card->show();
        settle();
    }

    test::FakeRestServer server{std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)};
    std::unique_ptr<ProviderScope> scope;
    NewCreatorPostCard *card = nullptr;
    std::unique_ptr<QSignalSpy> opens;
    std::unique_ptr<QSignalSpy> follows;
};

TEST_F(NewCreatorPostCardTest, ShowsThePostWithItsCoverAsTheOnlyPicture)
{
    bind(homePost(5, QStringLiteral("https://img.example/cover5.jpg")), true);
    EXPECT_EQ(card->shownName(), QStringLiteral("阿青"));
    EXPECT_EQ(card->authorHeader()->content().timeLabel, QStringLiteral("入驻 3 天"));
    EXPECT_EQ(card->card()->titleText(), QStringLiteral("湖边的第一张照片"));
    EXPECT_EQ(card->card()->bodyText(), QStringLiteral("刚入驻，先分享一张傍晚的湖面。"));
    EXPECT_FALSE(card->mediaGrid()->isHidden());
    EXPECT_EQ(card->mediaGrid()->input().assetUrls,
              QStringList{QStringLiteral("https://img.example/cover5.jpg")});
    // The cover travels as the single entry of assetUrls. The count stays unset and the grid's own
    // coverUrl stays empty, so the same picture is not handed over twice.
    EXPECT_FALSE(card->mediaGrid()->input().assetCount.has_value());
    EXPECT_TRUE(card->mediaGrid()->input().coverUrl.isEmpty());
    EXPECT_TRUE(card->mediaGrid()->input().interactive);
    EXPECT_EQ(card->actions()->shownPost().id, 5);
    EXPECT_TRUE(card->actions()->shareOffered());
    EXPECT_FALSE(card->followButton()->isHidden());
    EXPECT_FALSE(card->followButton()->following());

    // Rebound as a pooled row to a post without a cover, by its own creator.
    HomePost bare = homePost(6, QString());
    bare.isFollowing = true;
    // Taken before the rebind, because afterwards the card answers for the post without a cover.
    const int withCover = card->heightForWidth(390);
    bind(bare, false);
    EXPECT_TRUE(card->mediaGrid()->isHidden()) << "no cover, no grid";
    EXPECT_LT(card->heightForWidth(390), withCover);
    // Hidden although the post is marked as followed: the showFollow argument decides, not the
    // follow state.
    EXPECT_TRUE(card->followButton()->isHidden());
    EXPECT_EQ(card->actions()->shownPost().id, 6);
    EXPECT_EQ(card->objectName(), QStringLiteral("new-creator-post-6"));
}

TEST_F(NewCreatorPostCardTest, FollowAndOpenAreSeparateTaps)
{
    // Without a cover the grid is hidden, so it cannot catch the tap aimed at the middle of the
    // card below.
    HomePost p = homePost(5, QString());
    p.isFollowing = true;
    bind(p, true);
    EXPECT_TRUE(card->followButton()->following());
    QTest::mouseClick(card->followButton(), Qt::LeftButton);
    EXPECT_EQ(follows->count(), 1);
    EXPECT_EQ(opens->count(), 0);
    // Half the height is meant to hit the card's body, away from the follow button. The follow
    // count must stay at 1 while the open count rises to 1.
    QTest::mouseClick(card->card(), Qt::LeftButton, {}, QPoint(200, card->height() / 2));
    EXPECT_EQ(opens->count(), 1);
    EXPECT_EQ(follows->count(), 1);
    // Still the followed wording: the tap only emitted followRequested, and the post was not bound
    // again.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->followButton())->text(QAccessible::Name),
              QStringLiteral("已关注"));
}

TEST_F(NewCreatorPostCardTest, TheShownNameFollowsTheDisplayNameScope)
{
    bind(homePost(5, QString()), false);
    UserDisplayNameData *names = userDisplayNameData(card);
    ASSERT_NE(names, nullptr);
    // Just the third map has an entry, keyed by the creator id 7 that homePost() sets, so the name
    // must be looked up by creatorId and not by authorId 70.
    names->setNames(std::make_shared<const UserDisplayNames>(
        QHash<QString, QString>{}, QHash<QString, QString>{},
        QHash<qint64, QString>{{7, QStringLiteral("阿青老师")}}));
    settle();
    EXPECT_EQ(card->shownName(), QStringLiteral("阿青老师"));
}

} // namespace
} // namespace orvat
