/*
 * Exercises the hall of fame in layers: pure functions that turn creators, summaries and tab state
 * into texts and rows, then the card and the quick sort row that put such values on screen. Data
 * runs one way: a creator and an optional summary go into hallRankingCardContent, its result is
 * bound to a card, and the card reports taps as signals that carry ids. The current time is passed
 * in as a fixed instant, so relative texts do not depend on when the tests run. The widget tests
 * apply the theme first and deliver clicks after the widget is shown and its events are drained.
 */
#include "app/components/post/post_follow_button.h"
#include "app/models/creator/creator_summary.h"
#include "app/models/creator/hall_summary.h"
#include "app/pages/hall_of_fame/hall_compact_count.h"
#include "app/pages/hall_of_fame/hall_quick_sort_row.h"
#include "app/pages/hall_of_fame/hall_ranking_card.h"
#include "app/pages/hall_of_fame/hall_rows.h"
#include "app/viewmodels/creator/hall_of_fame_view_model.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QTimeZone>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The summary's publishing time is counted back from this instant and the same instant is passed
// as "now", so both ends of "3小时前" stay fixed.
const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 30), Qt::UTC);

// The defaults feed expected texts further down: 12345 followers must read "1.2万" and 48 posts
// "48". Changing either one breaks the recent activity checks.
CreatorSummary creator(qint64 id, qint64 followers = 12345, qint64 posts = 48)
{
    CreatorSummary c;
    c.id = id;
    c.displayName = QStringLiteral("山野厨房");
    c.intro = QStringLiteral("在山里做饭，也在山里生活");
    c.followerCount = followers;
    c.postCount = posts;
    c.mainInterests = {CreatorTaxonomyItem{QStringLiteral("美食")}};
    return c;
}

// The post id and title are filled in for the state "available" alone. With "none" the 7 and 30
// day counts and the publishing time stay set, so a content builder that looked at those instead
// of the state would fail the "暂无已发布作品" check.
HallSummary summary(qint64 id, QString state = QStringLiteral("available"))
{
    HallActivity activity;
    activity.publishedPosts7d = 3;
    activity.publishedPosts30d = 12;
    // Three hours and five seconds before 15:30:00 is 12:29:55. The five extra seconds keep the
    // age clear of the exact three hour boundary, and the label still has to say 3 hours.
    activity.lastPublishedAt = kNow.addSecs(-3 * 3600 - 5);
    activity.latestPostState = state;
    if (state == QStringLiteral("available")) {
        activity.latestPostId = 77;
        activity.latestPostTitle = QStringLiteral("山里的第一场雪");
    }
    HallSummary s;
    s.creatorId = id;
    s.activity = activity;
    s.recentLoginLabel = QStringLiteral("15分钟内登录");
    s.validFor = std::chrono::seconds(45);
    return s;
}

TEST(HallCompactCount, KeepsSmallCountsWholeAndShowsTenThousandsWithOneDecimal)
{
    // The cases sit on both sides of the switch at 10000 and show that the decimal is rounded, not
    // cut: 12345 is 1.2345万 and gives 1.2, while 99999 is 9.9999万 and gives 10.0, and 1234567 is
    // 123.4567万 and gives 123.5.
    const struct
    {
        qint64 count;
        const char *shown;
    } cases[] = {{0, "0"},          {999, "999"},          {9999, "9999"},
                 {10000, "1.0万"},  {10001, "1.0万"},      {12345, "1.2万"},
                 {15000, "1.5万"},  {99999, "10.0万"},     {1234567, "123.5万"}};
    for (const auto &c : cases)
        EXPECT_EQ(hallCompactCount(c.count), QString::fromUtf8(c.shown)) << c.count;
}

TEST(HallRankingCardContent, TheSortDecidesTheMetricsTheIntroAndTheActivity)
{
    const HallSummary withActivity = summary(5);
    // The intro and the activity lines exclude each other in this table: only recentActivity
    // trades the intro for activity. The summary is passed for each sort, so the sort, not missing
    // data, is what hides the activity.
    struct Case
    {
        HomeCreatorSort sort;
        const char *first;
        bool firstEmphasised;
        bool intro;
        bool activity;
    } cases[] = {
        {HomeCreatorSort::comprehensive, "粉丝", false, true, false},
        {HomeCreatorSort::followers, "粉丝", true, true, false},
        {HomeCreatorSort::posts, "作品", true, true, false},
        {HomeCreatorSort::recentActivity, "粉丝", false, false, true},
    };
    for (const Case &c : cases) {
        const HallRankingCardContent content =
            hallRankingCardContent(4, creator(5), c.sort, &withActivity, kNow);
        // Puts the sort's number into the failure output, since the expectations in the loop body
        // do not say which case they belong to.
        SCOPED_TRACE(int(c.sort));
        EXPECT_EQ(content.first.label, QString::fromUtf8(c.first));
        EXPECT_EQ(content.first.emphasised, c.firstEmphasised);
        EXPECT_FALSE(content.second.emphasised);
        EXPECT_EQ(content.intro.isEmpty(), !c.intro);
        EXPECT_EQ(content.hasActivity(), c.activity);
        EXPECT_EQ(content.loginLabel, QStringLiteral("15分钟内登录"));
        EXPECT_EQ(content.tag, QStringLiteral("美食"));
    }

    const HallRankingCardContent recent = hallRankingCardContent(
        1, creator(5), HomeCreatorSort::recentActivity, &withActivity, kNow);
    EXPECT_EQ(recent.published, QStringLiteral("最近发布：3小时前"));
    EXPECT_FALSE(recent.publishedNone);
    EXPECT_EQ(recent.recent7d, QStringLiteral("近7天发布 3 篇"));
    EXPECT_EQ(recent.recent30d, QStringLiteral("近30天发布 12 篇"));
    EXPECT_EQ(recent.latestPostId, 77);
    EXPECT_EQ(recent.first.count, QStringLiteral("1.2万"));
    EXPECT_EQ(recent.second.count, QStringLiteral("48"));

    const HallSummary none = summary(5, QStringLiteral("none"));
    const HallRankingCardContent nothing =
        hallRankingCardContent(1, creator(5), HomeCreatorSort::recentActivity, &none, kNow);
    EXPECT_EQ(nothing.published, QStringLiteral("暂无已发布作品"));
    EXPECT_TRUE(nothing.publishedNone);
    EXPECT_FALSE(nothing.latestPostId);

    // A latest post without a title offers no button; no summary, no activity.
    HallSummary untitled = summary(5);
    // The id 77 is still in the summary here, so the empty result shows that the title alone
    // decides whether a post is offered.
    untitled.activity->latestPostTitle = QString();
    EXPECT_FALSE(hallRankingCardContent(1, creator(5), HomeCreatorSort::recentActivity, &untitled,
                                        kNow)
                     .latestPostId);
    const HallRankingCardContent bare =
        hallRankingCardContent(1, creator(5), HomeCreatorSort::recentActivity, nullptr, kNow);
    // With no summary at all the recentActivity sort still leaves out the intro, so the card has
    // neither intro nor activity. The login label is gone too, because it comes from the summary.
    EXPECT_FALSE(bare.hasActivity());
    EXPECT_TRUE(bare.intro.isEmpty());
    EXPECT_TRUE(bare.loginLabel.isEmpty());

    CreatorSummary self = creator(5);
    self.isSelf = true;
    EXPECT_FALSE(hallRankingCardContent(1, self, HomeCreatorSort::comprehensive, nullptr, kNow)
                     .showFollow);
}

TEST(HallRows, StatusRowsFollowTheTabState)
{
    HallRowsInput input;
    input.fillHeight = 500;
    input.now = kNow;
    // Captures the input by reference and builds the rows anew on each call, so the steps below
    // change one field and ask again. The order of these changes matters, as each step starts from
    // the state the last one left.
    const auto kinds = [&] {
        QList<HallRow::Kind> out;
        for (const HallRow &row : hallRows(input))
            out << row.kind;
        return out;
    };
    using K = HallRow::Kind;
    // Round brackets make a list of five skeletons; the braces used for the other expectations
    // list the elements themselves.
    EXPECT_EQ(kinds(), QList<K>(5, K::skeleton)) << "no state yet";
    input.viewModelError = true;
    EXPECT_EQ(kinds(), QList<K>{K::error});

    HallOfFameState state;
    // The input holds a pointer, so later changes to state are seen without assigning it again.
    // The state has to outlive the last call to hallRows.
    input.tab = &state;
    input.viewModelError = false;
    state.isRefreshing = true;
    EXPECT_EQ(kinds(), QList<K>(5, K::skeleton)) << "a first page on its way";
    state.isRefreshing = false;
    // The view model error was cleared above, so this error row follows from the tab alone: no
    // refresh running and nothing loaded. Once loaded is set, the same empty list counts as empty
    // instead of failed.
    EXPECT_EQ(kinds(), QList<K>{K::error}) << "a first page that failed";
    state.loaded = true;
    EXPECT_EQ(kinds(), QList<K>{K::empty});
    EXPECT_EQ(hallRows(input).front().fillHeight, 500);

    state.items = {creator(1), creator(2)};
    state.isLoadingMore = true;
    // The extra round brackets are needed because the preprocessor would otherwise split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(kinds(), (QList<K>{K::card, K::card, K::loadingMore}));
    const std::vector<HallRow> rows = hallRows(input);
    // Ranks start at 1 and follow the position in the list. The outer spacing belongs to the rows
    // as well: 14 above the first, 8 above the next card and 28 below the last row, which is the
    // loading row here.
    EXPECT_EQ(rows[0].card.rank, 1);
    EXPECT_EQ(rows[1].card.rank, 2);
    EXPECT_EQ(rows[0].top, 14);
    EXPECT_EQ(rows[1].top, 8) << "8 between cards";
    EXPECT_EQ(rows[2].bottom, 28);
}

// Applies the app theme before each test, so that sizes and colours are those of the app when the
// cards are measured and drawn.
class HallRankingCardTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }
};

TEST_F(HallRankingCardTest, TheCardOpensTheCreatorItsButtonsFollowAndOpenThePost)
{
    const HallSummary s = summary(5);
    HallRankingCard card;
    card.bind(hallRankingCardContent(1, creator(5), HomeCreatorSort::recentActivity, &s, kNow));
    // The height depends on the width, because texts wrap, so it is asked for the very width the
    // card is given. The content has to be bound before that.
    card.resize(358, card.heightForWidth(358));
    card.show();
    test::drainEvents();
    QSignalSpy open(&card, &HallRankingCard::openCreator);
    QSignalSpy post(&card, &HallRankingCard::openPost);
    QSignalSpy follow(&card, &HallRankingCard::followRequested);

    // The point lies near the card's corner, away from its buttons. After the two button clicks
    // that follow, openCreator must still have fired just once: a click on a button must not open
    // the creator as well.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(card.followButton(), Qt::LeftButton);
    ASSERT_TRUE(card.latestPostButton()->isVisible());
    EXPECT_GE(card.latestPostButton()->height(), 44) << "a tap target";
    QTest::mouseClick(card.latestPostButton(), Qt::LeftButton);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.first().at(0).toLongLong(), 5);
    ASSERT_EQ(follow.count(), 1);
    ASSERT_EQ(post.count(), 1);
    EXPECT_EQ(post.first().at(0).toLongLong(), 77);

    // The accessible action of the card does what a click does.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_TRUE(iface->text(QAccessible::Name).startsWith(QStringLiteral("当前结果第1名，山野厨房")));
    // Raises the count from the one mouse click to 2, using the same signal. The accessible name
    // checked above has to carry the rank and the creator's name, as a screen reader has no other
    // way to tell the cards apart.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(open.count(), 2);
    EXPECT_EQ(card.objectName(), QStringLiteral("hall-card-5"));
    EXPECT_EQ(card.followButton()->objectName(), QStringLiteral("hall-follow-5"));
}

TEST_F(HallRankingCardTest, ActivityLinesMakeTheCardTallerAndEveryLookIsDrawn)
{
    const HallSummary s = summary(5);
    HallRankingCard plain;
    plain.bind(hallRankingCardContent(7, creator(5, 9999), HomeCreatorSort::comprehensive, nullptr, kNow));
    HallRankingCard recent;
    recent.bind(hallRankingCardContent(2, creator(5), HomeCreatorSort::recentActivity, &s, kNow));
    // The margin of 44 is the least height the post button may have, so the activity part must add
    // more than the button alone.
    EXPECT_GT(recent.heightForWidth(358), plain.heightForWidth(358) + 44);
    EXPECT_GE(plain.heightForWidth(358), 2 + 32 + HallRankingCard::avatarSide);

    // A narrow card wraps its counts instead of clipping them.
    EXPECT_GT(recent.heightForWidth(240), recent.heightForWidth(358));

    QWidget column;
    column.setStyleSheet(QStringLiteral("background: #FAF9F6;"));
    auto *layout = new QVBoxLayout(&column);
    // The same 14, 8 and 28 that the rows carry, so the picture shows the cards spaced as in the
    // list.
    layout->setContentsMargins(16, 14, 16, 28);
    layout->setSpacing(8);
    const HallSummary none = summary(6, QStringLiteral("none"));
    // Covers the look with a name too long for its line and no follow button, at a two digit rank.
    CreatorSummary self = creator(8, 520, 3);
    self.isSelf = true;
    self.displayName = QStringLiteral("我自己的名字很长很长很长很长很长很长很长");
    struct
    {
        int rank;
        CreatorSummary c;
        HomeCreatorSort sort;
        const HallSummary *summary;
    } looks[] = {{1, creator(5), HomeCreatorSort::followers, &s},
                 {2, creator(6, 9999), HomeCreatorSort::posts, nullptr},
                 {3, creator(7), HomeCreatorSort::recentActivity, &s},
                 {4, creator(6), HomeCreatorSort::recentActivity, &none},
                 {12, self, HomeCreatorSort::comprehensive, nullptr}};
    for (const auto &look : looks) {
        // The column is the parent and lives on the stack, so the cards are deleted with it at the
        // end of the test.
        auto *card = new HallRankingCard(&column);
        card->bind(hallRankingCardContent(look.rank, look.c, look.sort, look.summary, kNow));
        // 358 is the column's 390 less 16 on either side. A height measured for another width
        // would cut or stretch the wrapped texts.
        card->setFixedHeight(card->heightForWidth(358));
        layout->addWidget(card);
    }
    column.resize(390, column.sizeHint().height());
    column.show();
    test::drainEvents();
    test::saveSnapshots(column, QStringLiteral("hall_cards"));
}

TEST_F(HallRankingCardTest, QuickSortsShareTheWidthOnlyWhenItHoldsThem)
{
    HallQuickSortRow row;
    row.resize(390, row.sizeHint().height());
    row.show();
    test::drainEvents();
    // The threshold is 16 * 14 + 120 = 344, so the row at 390 shares its width and the 343 tried
    // below does not.
    EXPECT_EQ(row.sharedWidthThreshold(), 16 * 14 + 120);
    EXPECT_TRUE(row.sharesWidth());
    const int first = row.button(HomeCreatorSort::comprehensive)->width();
    // Equal shares may differ by a few pixels, hence the tolerance of 4.
    EXPECT_NEAR(row.button(HomeCreatorSort::recentActivity)->width(), first, 4);
    EXPECT_GE(row.button(HomeCreatorSort::posts)->height(), 44);
    EXPECT_TRUE(row.button(HomeCreatorSort::comprehensive)->isChecked());

    QSignalSpy chosen(&row, &HallQuickSortRow::sortChosen);
    QTest::mouseClick(row.button(HomeCreatorSort::followers), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().at(0).value<HomeCreatorSort>(), HomeCreatorSort::followers);
    EXPECT_FALSE(row.button(HomeCreatorSort::followers)->isChecked())
        << "the page, not the click, moves the selection";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row.button(HomeCreatorSort::followers))
                  ->text(QAccessible::Name),
              QStringLiteral("粉丝最多"));

    // One pixel under the threshold. The buttons then go back to their own preferred width instead
    // of being squeezed into equal parts.
    row.resize(16 * 14 + 119, row.height());
    test::drainEvents();
    EXPECT_FALSE(row.sharesWidth());
    EXPECT_EQ(row.button(HomeCreatorSort::comprehensive)->width(),
              row.button(HomeCreatorSort::comprehensive)->sizeHint().width());
}

} // namespace
} // namespace orvat
