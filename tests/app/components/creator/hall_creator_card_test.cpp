/*
 * Builds creator cards from fixed content and checks their measurements, their reaction to font
 * size, and their mouse and accessibility behaviour. The static height functions read the font of
 * a widget passed to them, so a layout can reserve room before a card exists; the tests hold these
 * numbers against the sizes of real cards. Cards must be as high with a follow button as without
 * one, so that they line up in a row.
 */
#include "app/components/creator/hall_creator_card.h"
#include "app/components/post/post_follow_button.h"
#include "app/constants/orvat_text_styles.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Content is the same apart from the two flags, so any difference in size between two cards comes
// from the button.
HallCreatorCardContent creator(bool showFollow, bool following = false)
{
    return {.name = QStringLiteral("湖边摄影社·阿青"),
            .tag = QStringLiteral("摄影 · 旅行 · 户外"),
            .intro = QStringLiteral("记录城市与湖泊的四季，每周更新一组胶片作品，欢迎一起出发。"),
            .avatarUrl = QString(),
            .following = following,
            .showFollow = showFollow};
}

// A widget whose text is set `pixelSize` high, standing for a text scale.
std::unique_ptr<QWidget> scaled(int pixelSize)
{
    // The widget is never shown; it only carries a font into the static height functions and has
    // to live as long as they use it.
    auto context = std::make_unique<QWidget>();
    QFont font = context->font();
    font.setPixelSize(pixelSize);
    context->setFont(font);
    return context;
}

class HallCreatorCardTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }
};

TEST_F(HallCreatorCardTest, CardsWithAndWithoutTheButtonAreEquallyHigh)
{
    HallCreatorCard mine(creator(false));
    HallCreatorCard theirs(creator(true));
    for (HallCreatorCard *card : {&mine, &theirs}) {
        // The card takes its own hint as its size here, with no layout around it, so the width and
        // box checks below speak of the preferred size.
        card->resize(card->sizeHint());
        card->show();
    }
    EXPECT_EQ(mine.sizeHint(), theirs.sizeHint());
    EXPECT_EQ(mine.width(), HallCreatorCard::cardWidth);
    EXPECT_EQ(mine.height(), HallCreatorCard::preferredHeight(&mine));
    EXPECT_TRUE(mine.followButton()->isHidden());
    EXPECT_FALSE(theirs.followButton()->isHidden());
    // The empty box keeps its place, and the button sits in the same one.
    EXPECT_EQ(mine.buttonBox(), theirs.buttonBox());
    EXPECT_TRUE(theirs.buttonBox().contains(theirs.followButton()->geometry()));
    EXPECT_GE(theirs.buttonBox().height(), HallCreatorCard::minimumButtonHeight);
    // QRect::bottom is the last row inside the box, hence the 1; the 17 is the space left below
    // the box.
    EXPECT_EQ(theirs.buttonBox().bottom(), theirs.height() - 1 - 17);
}

TEST_F(HallCreatorCardTest, TheHeightGrowsWithTheTextScaleAndTheButtonBoxNeverFallsBelow32)
{
    const auto small = scaled(7);
    const auto normal = scaled(OrvatTextStyles::bodyMedium.pixelSize);
    const auto large = scaled(28);
    // Without a widget the height is the one for bodyMedium's size, not for whatever font the
    // application has set.
    EXPECT_EQ(HallCreatorCard::preferredHeight(nullptr),
              HallCreatorCard::preferredHeight(normal.get()));
    EXPECT_LT(HallCreatorCard::preferredHeight(small.get()),
              HallCreatorCard::preferredHeight(normal.get()));
    EXPECT_GT(HallCreatorCard::preferredHeight(large.get()),
              HallCreatorCard::preferredHeight(normal.get()) + 60);
    // At 7 and at normal size the text fits within 32, so the minimum decides; at 28 the text
    // needs more and the button grows.
    EXPECT_EQ(HallCreatorCard::buttonHeight(small.get()), 32);
    EXPECT_EQ(HallCreatorCard::buttonHeight(normal.get()), 32);
    EXPECT_GT(HallCreatorCard::buttonHeight(large.get()), 32);
    // 126 of fixed parts and at least a line of each of the four styles.
    EXPECT_GE(HallCreatorCard::preferredHeight(small.get()), 126 + 32);

    HallCreatorCard card(creator(true));
    QFont font = card.font();
    font.setPixelSize(28);
    // The font changes after construction, so a card that measured its text only once would fail
    // the next check.
    card.setFont(font);
    EXPECT_EQ(card.sizeHint().height(), HallCreatorCard::preferredHeight(large.get()));
}

TEST_F(HallCreatorCardTest, ATapOpensTheFollowButtonFollowsAndBothSpeak)
{
    HallCreatorCard card(creator(true, true));
    card.resize(card.sizeHint());
    card.show();
    QSignalSpy opens(&card, &HallCreatorCard::openRequested);
    QSignalSpy follows(&card, &HallCreatorCard::followRequested);
    // The button lies inside the card, so its click must not also count as a tap on the card.
    QTest::mouseClick(card.followButton(), Qt::LeftButton);
    EXPECT_EQ(follows.count(), 1);
    EXPECT_EQ(opens.count(), 0);
    // A point near the top left corner, away from the button box at the bottom.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opens.count(), 1);

    // Qt keeps this interface in its own cache, so the test must not delete it.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&card);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("湖边摄影社·阿青"));
    // Assistive technology has to reach the same signal as the mouse, so the count rises from 1 to
    // 2.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opens.count(), 2);
    // The card was built with following set, so the button names the present state.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card.followButton())->text(QAccessible::Name),
              QStringLiteral("已关注"));
    EXPECT_EQ(card.tagText(), QStringLiteral("摄影 · 旅行 · 户外"));
    // The texts are children assistive technology reads whole.
    QStringList spoken;
    for (int i = 0; i < face->childCount(); ++i)
        spoken.append(face->child(i)->text(QAccessible::Name));
    EXPECT_TRUE(spoken.contains(card.introText()));
    EXPECT_TRUE(spoken.contains(card.nameText()));
}

} // namespace
} // namespace orvat
