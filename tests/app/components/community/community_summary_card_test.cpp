/*
 * Checks the community card from its data to its pixels: which texts it derives, where the
 * searched keyword is coloured, how the trailing side and the cover change, and what assistive
 * technology is told. Most tests build a CommunitySummary from JSON, wrap it in a
 * CommunityCardContent with the joined, joining and keyword settings, and let the fixture size and
 * place the card. Later states go through bind() on the same card, so leftovers from the previous
 * content show up as failures. Colours are read from images made by renderWidget().
 */
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/community/community_summary_card.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Spans are offset and length in the name as given, so blanks trimmed off the keyword don't shift
// them. In "Sorvane 城市" the letters take 0 to 6 and the space 7, which puts "ane" at 4 and 城市 at
// 8. A blank or missing keyword gives no span, not an empty one at 0.
TEST(CommunityNameHighlight, MarksTheFirstOccurrenceOfTheTrimmedKeywordWhateverItsCase)
{
    struct Case
    {
        const char *what;
        QString name;
        QString keyword;
        std::optional<TextSpan> span;
    };
    const Case cases[] = {
        {"lower case keyword in a capitalised name", QStringLiteral("Sorvane 城市"),
         QStringLiteral("sorv"), TextSpan{0, 4}},
        {"upper case keyword in the middle", QStringLiteral("Sorvane 城市"), QStringLiteral("ANE"),
         TextSpan{4, 3}},
        {"blanks around the keyword are not searched", QStringLiteral("Sorvane 城市"),
         QStringLiteral("  城市 "), TextSpan{8, 2}},
        {"the first of two", QStringLiteral("跑步跑步"), QStringLiteral("跑步"), TextSpan{0, 2}},
        {"a keyword of blanks", QStringLiteral("Sorvane 城市"), QStringLiteral("   "),
         std::nullopt},
        {"no keyword", QStringLiteral("Sorvane 城市"), QString(), std::nullopt},
        {"not in the name", QStringLiteral("Sorvane 城市"), QStringLiteral("读书"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(communityNameHighlight(c.name, c.keyword), c.span);
    }
}

// One flat colour, so a single pixel is enough to tell the cover from the card around it.
const QColor kCoverColor(0x2C, 0x8F, 0xA3);

CommunitySummary community(const Json &json)
{
    return CommunitySummary::fromJson(json);
}

// Places cards in the test window and reads their painted titles back. Cards go to the same
// corner, so a test that makes several in a loop deletes one before it makes the next.
class CommunitySummaryCardTest : public test::ImageTestWindow
{
protected:
    CommunitySummaryCard *card(CommunityCardContent content, int width = 390)
    {
        auto *shown = new CommunitySummaryCard(std::move(content));
        // The card says how tall it wants to be at this width; if that isn't positive, the size
        // hint stands in, so the card still gets a usable height.
        const int height = shown->heightForWidth(width);
        return place(shown, {0, 0, width, height > 0 ? height : shown->sizeHint().height()});
    }
    void knowCreator(qint64 creatorId, const QString &name)
    {
        window->container()
            .read(userDisplayNameDataProvider)
            ->setNames(std::make_shared<const UserDisplayNames>(
                QHash<QString, QString>{}, QHash<QString, QString>{},
                QHash<qint64, QString>{{creatorId, name}}));
    }
    // The brand green against the near-black of the rest (and its greys at
    // the glyphs' edges).
    static bool isBrand(QColor c) { return c.alpha() > 200 && c.green() - c.red() > 30; }
    // The horizontal extent of the title's pixels in the highlight colour.
    static std::optional<std::pair<int, int>> brandColumns(QLabel &title)
    {
        // At dpr 1 an image column is one logical pixel, so the result can be compared with font
        // metrics directly.
        const QImage image = test::renderWidget(title, 1);
        std::optional<std::pair<int, int>> extent;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (isBrand(image.pixelColor(x, y))) {
                    // Columns are visited from left to right: the first hit sets both ends, later
                    // ones move the right end. Hits at 3, 4 and 9 give 3 to 9, so gaps between
                    // glyphs don't matter, and no hit leaves the result empty.
                    extent = extent ? std::pair(extent->first, x) : std::pair(x, x);
                    break;
                }
            }
        }
        return extent;
    }
    static QLabel *title(CommunitySummaryCard *card)
    {
        return card->findChild<QLabel *>(QStringLiteral("community_card_title"));
    }
};

// Walks down the order of sources: the description, then the creator's name, then the fixed UP 主.
// Blank strings count as absent at both steps. The first case has a creator as well, to show that
// the description wins.
TEST_F(CommunitySummaryCardTest, TheSubtitleIsTheDescriptionElseTheCreatorAsTheScopeNamesThem)
{
    struct Case
    {
        const char *what;
        Json json;
        const char *subtitle;
    };
    const Case cases[] = {
        {"a description",
         {{"description", "周三晚上一起跑"}, {"creator", {{"id", 5}}}},
         "周三晚上一起跑"},
        {"no description, a creator without name", {{"creator", {{"id", 9}}}}, "UP 主 创建"},
        {"a blank description",
         {{"description", "  "}, {"creator", {{"display_name", "阿青"}}}},
         "阿青 创建"},
        {"a creator named blank", {{"creator", {{"id", 9}, {"display_name", " "}}}}, "UP 主 创建"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *shown = card({.community = community(c.json)});
        EXPECT_EQ(shown->subtitleText(), QString::fromUtf8(c.subtitle));
        delete shown;
    }

    // The scope knows creator 5 by another name, and keeps the card in step.
    auto *known = card({.community = community({{"creator", {{"id", 5}}}})});
    EXPECT_EQ(known->subtitleText(), QStringLiteral("UP 主 创建"));
    // No bind() follows, so the accessor, the label and the accessible name have to change through
    // the provider's update alone.
    knowCreator(5, QStringLiteral("跑团老周"));
    EXPECT_EQ(known->subtitleText(), QStringLiteral("跑团老周 创建"));
    EXPECT_EQ(known->findChild<QLabel *>(QStringLiteral("community_card_subtitle"))->text(),
              QStringLiteral("跑团老周 创建"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(known);
    EXPECT_TRUE(face->text(QAccessible::Name).contains(QStringLiteral("跑团老周 创建")));
}

TEST_F(CommunitySummaryCardTest, CountsReadCompactly)
{
    // 12345 is 1.2345 times 万 (ten thousand) and is shown with one decimal; 1500 is counted in
    // thousands; 999 and 0 stay as they are.
    const std::pair<Json, const char *> cases[] = {
        {{{"member_count", 12345}, {"post_count", 1500}}, "1.2万 成员 · 1.5k 条动态"},
        {{{"member_count", 999}, {"post_count", 0}}, "999 成员 · 0 条动态"},
    };
    for (const auto &[json, counts] : cases) {
        auto *shown = card({.community = community(json)});
        EXPECT_EQ(shown->countsText(), QString::fromUtf8(counts));
        EXPECT_EQ(shown->findChild<QLabel *>(QStringLiteral("community_card_counts"))->text(),
                  QString::fromUtf8(counts));
        delete shown;
    }
}

// Positions are measured with the title's own font: the coloured columns must end where "Sorv"
// ends and, after the second bind, begin no earlier than the end of "Sorvane ". A pixel or two of
// slack allows for the glyphs' edges.
TEST_F(CommunitySummaryCardTest, TheKeywordIsPaintedInTheHighlightColourWhereItSitsInTheName)
{
    const CommunitySummary city = community({{"name", "Sorvane 城市"}});
    auto *shown = card({.community = city, .highlightKeyword = QStringLiteral("sorv")});
    const QFontMetricsF metrics(title(shown)->font());
    const auto front = brandColumns(*title(shown));
    ASSERT_TRUE(front);
    EXPECT_LE(front->first, 2);
    EXPECT_LE(front->second, metrics.horizontalAdvance(QStringLiteral("Sorv")) + 1);

    shown->bind({.community = city, .highlightKeyword = QStringLiteral(" 城市 ")});
    const auto back = brandColumns(*title(shown));
    ASSERT_TRUE(back);
    EXPECT_GE(back->first, metrics.horizontalAdvance(QStringLiteral("Sorvane ")) - 1);

    // The card still carries the highlight of 城市 from the bind before, so this also checks that a
    // keyword without a match clears it.
    for (const QString &keyword : {QStringLiteral("  "), QStringLiteral("读书")}) {
        shown->bind({.community = city, .highlightKeyword = keyword});
        EXPECT_FALSE(shown->highlight());
        EXPECT_FALSE(brandColumns(*title(shown))) << keyword.toStdString();
    }
}

TEST_F(CommunitySummaryCardTest,
       TheTrailingSideIsAnArrowOnceJoinedElseAJoinButtonThatSpinsWhileJoining)
{
    const CommunitySummary run = community({{"id", 4}, {"name", "夜跑"}});
    auto *shown = card({.community = run});
    QSignalSpy joins(shown, &CommunitySummaryCard::joinClicked);
    QSignalSpy taps(shown, &CommunitySummaryCard::tapped);
    CommunityJoinButton *join = shown->joinButton();
    ASSERT_TRUE(join->isVisible());
    EXPECT_FALSE(shown->showsArrow());
    EXPECT_EQ(join->text(), QStringLiteral("加入"));

    // Both spies are read afterwards, since a click on the child button could also reach the card.
    click(join);
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins[0][0].value<CommunitySummary>().id, 4);
    EXPECT_EQ(taps.size(), 0) << "the join button is not a tap on the card";

    // While joining, the button loses its label but keeps its accessible name, and it offers no
    // action, so neither a click nor assistive technology can send a second join.
    shown->bind({.community = run, .joining = true});
    EXPECT_FALSE(join->isEnabled());
    EXPECT_TRUE(join->text().isEmpty()) << "the spinner stands in for the label";
    QAccessibleInterface *joinFace = QAccessible::queryAccessibleInterface(join);
    ASSERT_NE(joinFace, nullptr);
    EXPECT_EQ(joinFace->role(), QAccessible::Button);
    EXPECT_EQ(joinFace->text(QAccessible::Name), QStringLiteral("加入"));
    EXPECT_TRUE(joinFace->state().busy);
    EXPECT_TRUE(joinFace->actionInterface()->actionNames().isEmpty());
    click(join);
    EXPECT_EQ(joins.size(), 1);

    // `joinFace` was fetched before this bind and is used again after it, so the interface has to
    // report the button's current state.
    shown->bind({.community = run, .joining = false});
    EXPECT_FALSE(joinFace->state().busy);
    joinFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(joins.size(), 2) << "pressing through assistive technology joins as a click does";

    // With both flags set, joined wins: the arrow shows and the button is hidden.
    shown->bind({.community = run, .joined = true, .joining = true});
    EXPECT_TRUE(shown->showsArrow());
    EXPECT_FALSE(join->isVisible());
}

// The accessible name joins title, subtitle and counts with full-width commas. A mouse click, the
// press action and the Return key must lead to the same signal, once each, hence the 3 taps.
TEST_F(CommunitySummaryCardTest, TheCardIsOneButtonThatReadsItsTextsAndTapsAsAClickDoes)
{
    const CommunitySummary city = community({{"id", 8},
                                             {"name", "Sorvane 城市"},
                                             {"description", "城市漫步"},
                                             {"member_count", 12345},
                                             {"post_count", 30}});
    auto *shown = card({.community = city, .joined = true});
    QSignalSpy taps(shown, &CommunitySummaryCard::tapped);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name),
              QStringLiteral("Sorvane 城市，城市漫步，1.2万 成员 · 30 条动态"));
    EXPECT_EQ(face->text(QAccessible::Name), communityCardAccessibleText(city, shown));

    click(shown);
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    shown->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(taps.size(), 3);
    EXPECT_EQ(taps.last()[0].value<CommunitySummary>(), city);
}

// The first content sets what the second lacks: a cover, a description, the joined state and a
// keyword. Fields left out of the second initialiser take their defaults, so bind() has to reset
// them on the card, not just overwrite what is given.
TEST_F(CommunitySummaryCardTest, APooledCardRebindsToAnotherCommunityCompletely)
{
    servePng("/a.png", {120, 120}, kCoverColor);
    const CommunitySummary first = community({{"id", 1},
                                              {"name", "Sorvane 城市"},
                                              {"cover_url", url("/a.png").toStdString()},
                                              {"description", "城市漫步"}});
    const CommunitySummary second =
        community({{"id", 2}, {"name", "读书会"}, {"creator", {{"display_name", "阿青"}}}});
    auto *shown =
        card({.community = first, .joined = true, .highlightKeyword = QStringLiteral("sorv")});
    QSignalSpy taps(shown, &CommunitySummaryCard::tapped);

    // The first cover hasn't been waited for, so its load may still be under way when the card is
    // bound again.
    shown->bind({.community = second, .joining = true});
    EXPECT_EQ(shown->titleText(), QStringLiteral("读书会"));
    EXPECT_FALSE(shown->highlight());
    EXPECT_EQ(shown->subtitleText(), QStringLiteral("阿青 创建"));
    EXPECT_FALSE(shown->showsArrow());
    EXPECT_TRUE(shown->joinButton()->joining());
    EXPECT_EQ(shown->cover()->address(), QString());
    EXPECT_EQ(shown->cover()->state(), ImageLoadState::Missing);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(shown)
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("读书会，")));
    click(shown);
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps[0][0].value<CommunitySummary>().id, 2);
}

TEST_F(CommunitySummaryCardTest, TheCoverIsRoundedAndAPlainBoxStandsInWithoutOne)
{
    servePng("/cover.png", {200, 200}, kCoverColor);
    // The blank in front of the address must be ignored for the picture to load.
    auto *withCover =
        card({.community = community({{"cover_url", " " + url("/cover.png").toStdString()}})});
    ASSERT_TRUE(waitFor([&] { return withCover->cover()->state() == ImageLoadState::Loaded; }));
    const QImage picture = test::renderWidget(*withCover, 2);
    const QPoint origin = withCover->cover()->mapTo(withCover, QPoint(0, 0));
    // Takes logical coordinates from the cover's top left corner and doubles them for the 2x
    // image: (0.5, 0.5) is one pixel in from the corner on both axes, and a negative x lies on the
    // card.
    const auto at = [&](qreal x, qreal y) {
        return picture.pixelColor(int((origin.x() + x) * 2), int((origin.y() + y) * 2));
    };
    EXPECT_EQ(at(28, 28), kCoverColor);
    const QColor face = at(-6, 28); // between the card's border and the cover
    EXPECT_EQ(at(0.5, 0.5), face) << "the corner shows the card's face";
    EXPECT_NE(face, kCoverColor);
    EXPECT_EQ(at(28, 0.5), kCoverColor) << "only the corners are cut";

    serveMissing("/gone.png");
    // An empty address and one that can't be fetched may end in different states, so the wait
    // accepts both; either way the same plain box has to stand in.
    for (const std::string &address : {std::string(), url("/gone.png").toStdString()}) {
        auto *plain = card({.community = community({{"cover_url", address}})});
        ASSERT_TRUE(waitFor([&] {
            const ImageLoadState state = plain->cover()->state();
            return state == ImageLoadState::Missing || state == ImageLoadState::Failed;
        }));
        const QImage whole = test::renderWidget(*plain, 1);
        const QPoint corner = plain->cover()->mapTo(plain, QPoint(0, 0));
        EXPECT_EQ(whole.pixelColor(corner + QPoint(28, 28)), OrvatColors::brandTint) << address;
        EXPECT_EQ(whole.pixelColor(corner + QPoint(20, 20)), OrvatColors::brandTint)
            << "no glyph on the box";
        EXPECT_EQ(whole.pixelColor(corner), whole.pixelColor(corner + QPoint(-6, 28)))
            << "the box is rounded too";
        delete plain;
    }
}

TEST_F(CommunitySummaryCardTest, ALongDescriptionTakesAtMostTwoLines)
{
    const auto heightWith = [this](const QString &description) {
        auto *shown = card({.community = community({{"description", description.toStdString()}})});
        const int height = shown->heightForWidth(390);
        delete shown;
        return height;
    };
    const int one = heightWith(QStringLiteral("短"));
    // 80 characters need the second line and 800 would need many more, so equal heights show that
    // the card stops growing after two.
    const int two = heightWith(QStringLiteral("城市漫步").repeated(20));
    const int many = heightWith(QStringLiteral("城市漫步").repeated(200));
    EXPECT_GT(two, one);
    EXPECT_EQ(many, two);

    // A pooled list measures a row before it is ever shown.
    const CommunitySummaryCard unshown(
        {.community =
             community({{"description", QStringLiteral("城市漫步").repeated(20).toStdString()}})});
    // Must equal the height of the placed card with the same 80 characters, though this one has no
    // parent and was never placed in a window.
    EXPECT_EQ(unshown.heightForWidth(390), two);
}

// The four states side by side, at 1x and 2x, for a person to look at
// (SORVANE_TEST_OUTPUT_DIR).
TEST_F(CommunitySummaryCardTest, Snapshots)
{
    servePng("/city.png", {240, 240}, kCoverColor);
    servePng("/books.png", {240, 160}, QColor(0xE0, 0x9A, 0x5B));
    // Set before the cards are made, unlike in the subtitle test, so the fourth card has to pick
    // the name up when it is built.
    knowCreator(7, QStringLiteral("书虫阿青"));
    // The height of 10 is provisional; the sheet gets its real one once the column can compute it
    // for a width of 390.
    auto *sheet = place(new QWidget, {0, 0, 390, 10});
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    const QList<CommunityCardContent> contents = {
        {.community = community({{"name", "Sorvane 城市"},
                                 {"description", "周末一起走走，城市漫步、探店和拍照"},
                                 {"cover_url", url("/city.png").toStdString()},
                                 {"member_count", 12345},
                                 {"post_count", 1500}}),
         .joined = true},
        {.community = community({{"name", "周三夜跑团"},
                                 {"cover_url", url("/books.png").toStdString()},
                                 {"member_count", 999},
                                 {"post_count", 42},
                                 {"creator", {{"id", 3}, {"display_name", "老周"}}}}),
         .joining = true},
        {.community = community({{"name", "Sorvane 读书会：每月一本，慢慢读完它，再一起聊聊"},
                                 {"description", std::string("读书、笔记和分享。") +
                                                     "每个月选一本书，月底线上聊一次，欢迎"
                                                     "任何人加入，不打卡不催更，读多少算多少。"},
                                 {"cover_url", url("/books.png").toStdString()},
                                 {"member_count", 99999},
                                 {"post_count", 10000}}),
         .highlightKeyword = QStringLiteral("sorv")},
        {.community = community({{"name", "新社区"}, {"creator", {{"id", 7}}}})},
    };
    QList<CommunitySummaryCard *> cards;
    for (const CommunityCardContent &content : contents) {
        auto *shown = new CommunitySummaryCard(content, sheet);
        column->addWidget(shown);
        shown->show();
        cards.append(shown);
    }
    sheet->resize(390, column->totalHeightForWidth(390));
    sheet->show();
    // The last card has no cover address and would never reach Loaded, so the range stops before
    // it. Saving without this wait could catch covers that are still loading.
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(cards.begin(), cards.end() - 1, [](CommunitySummaryCard *c) {
            return c->cover()->state() == ImageLoadState::Loaded;
        });
    }));
    // The JSON gives creator 7 no name, so this one can come from the scope alone.
    EXPECT_EQ(cards[3]->subtitleText(), QStringLiteral("书虫阿青 创建"));
    test::saveSnapshots(*sheet, QStringLiteral("community_summary_card"));
}

} // namespace
} // namespace orvat
