/*
 * Checks a popup menu that hangs from an anchor widget, first as bare geometry and then as a live
 * overlay. The geometry test calls the placement function with plain rectangles and needs no
 * window. The other tests share a fixture: open() shows the menu and wraps the pending result in a
 * probe, input goes through the window helpers, and the probe then tells whether a value, or
 * nothing, came back. A closing menu stays in the overlay layer until its transition ends, so a
 * test that opens a second menu runs finishTransitions() in between.
 */
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_menu_surface.h"
#include "framework/routing/overlay_layer.h"
#include "overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

TEST(AnchoredActionMenuRect, SitsUnderTheAnchorsRightEdgeAndStaysInsideTheMargins)
{
    // The expected numbers follow from an 8 px margin, a 4 px gap to the anchor, a width of 180
    // and 44 px per entry with 1 px between entries. For the first case the left is 200 + 100 -
    // 180 = 120, the top 100 + 40 + 4 = 144 and the height 3 * 44 + 2 = 134. Below an anchor at y
    // 560 the menu would end at 604 + 134 = 738, past 632, so it goes above at 560 - 4 - 134 =
    // 422. Forty entries would need 1799 px and get 640 - 16 = 624.
    const QRect area(0, 0, 390, 640);
    struct Case
    {
        const char *what;
        QRect anchor;
        int entries;
        QRect expected;
    };
    const Case cases[] = {
        {"below, right edges aligned", {200, 100, 100, 40}, 3, {120, 144, 180, 134}},
        {"one entry has no divider", {200, 100, 100, 40}, 1, {120, 144, 180, 44}},
        {"near the bottom it opens above", {200, 560, 100, 40}, 3, {120, 422, 180, 134}},
        {"near the left edge it is pushed to the margin", {0, 100, 60, 40}, 2, {8, 144, 180, 89}},
        {"past the right edge it is pulled back", {300, 100, 120, 40}, 2, {202, 144, 180, 89}},
        {"no room above either: clamped to the top margin",
         {200, 20, 100, 600},
         3,
         {120, 8, 180, 134}},
        {"taller than the window: the available height",
         {200, 100, 100, 40},
         40,
         {120, 8, 180, 624}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(anchoredActionMenuRect(c.anchor, area, c.entries), c.expected) << c.what;

    // A window narrower than the menu gives it the width there is.
    EXPECT_EQ(anchoredActionMenuRect({10, 10, 50, 20}, QRect(0, 0, 150, 300), 2),
              QRect(8, 34, 134, 89));
}

// Each test gets a new window with one anchor button on the page. A probe value of std::nullopt
// means the menu was dismissed without a choice.
class AnchoredActionMenuTest : public test::OverlayTestWindow
{
protected:
    using Probe = test::TaskProbe<std::optional<QString>>;

    void SetUp() override
    {
        // The base call has to come first, because it creates the page that becomes the anchor's
        // parent and owner.
        OverlayTestWindow::SetUp();
        anchor = new QPushButton(QStringLiteral("消息"), page);
        // The page fills the window from its origin, so these are window coordinates too. The
        // right edge is at 300 and the bottom at 348, which puts a menu of three entries at (120,
        // 352).
        anchor->setGeometry(180, 300, 120, 48);
        anchor->show();
    }

    // Opens a menu of three entries and returns with it on screen and the result still pending.
    // The key becomes the object name of the card, which is how a test can find it.
    std::unique_ptr<Probe> open(QString surfaceKey = QString())
    {
        std::vector<AnchoredActionMenuEntry<QString>> entries = {
            {QStringLiteral("copy"), QStringLiteral("复制"), {}},
            {QStringLiteral("recall"), QStringLiteral("撤回"), {}},
            {QStringLiteral("delete"), QStringLiteral("删除"), {}},
        };
        auto probe =
            std::make_unique<Probe>(showAnchoredActionMenu(anchor, entries, std::move(surfaceKey)));
        // Lets the opening transition run, so that callers measure and click the menu at its final
        // place.
        advance(200ms);
        return probe;
    }

    OrvatMenuSurface *menu() { return window.findChild<OrvatMenuSurface *>(); }
    // Needs an open menu, since menu() is null without one. Indexes follow the order in which the
    // entries were passed, starting at 0.
    QAbstractButton *entry(int index) { return menu()->entryWidgets().at(index); }

    QPushButton *anchor = nullptr;
};

TEST_F(AnchoredActionMenuTest, OpensUnderTheAnchorAndGivesTheChosenValue)
{
    auto chosen = open(QStringLiteral("message-actions"));
    QWidget *card = window.findChild<QWidget *>(QStringLiteral("message-actions"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(rectOf(card), QRect(120, 352, 180, 134));
    EXPECT_EQ(entry(1)->accessibleName(), QStringLiteral("撤回"));
    EXPECT_EQ(layer->topModal()->options().barrierLabel, QStringLiteral("关闭"));

    // The click goes to the window position of the entry, so it also proves that nothing covers
    // the menu there.
    clickAt(centreOf(entry(1)));
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QStringLiteral("recall"));
}

TEST_F(AnchoredActionMenuTest, NoEntriesShowNothingAndDismissalGivesNothing)
{
    test::TaskProbe<std::optional<int>> empty(
        showAnchoredActionMenu(anchor, std::vector<AnchoredActionMenuEntry<int>>{}));
    // The result is there without any time passing: an empty list completes at once and puts
    // nothing into the layer.
    ASSERT_TRUE(empty.done());
    EXPECT_EQ(empty.value(), std::nullopt);
    EXPECT_TRUE(layer->entries().isEmpty());

    auto byBarrier = open();
    // This point lies well outside the menu, whose top left corner is at (120, 352), so the click
    // lands on the barrier.
    clickAt(QPoint(20, 20));
    ASSERT_TRUE(byBarrier->done());
    EXPECT_EQ(byBarrier->value(), std::nullopt);
    finishTransitions();

    auto byEscape = open();
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(byEscape->done());
    EXPECT_EQ(byEscape->value(), std::nullopt);
}

TEST_F(AnchoredActionMenuTest, ADoubleClickChoosesOnceAndNeverReachesThePageBelow)
{
    QSignalSpy pageClicks(page, &QPushButton::clicked);
    // A page control right under the entry that would leave the page.
    auto *back = new QPushButton(QStringLiteral("返回"), page);
    QSignalSpy backClicks(back, &QPushButton::clicked);
    auto chosen = open();
    // Puts the button exactly where the first entry is. A click that fell through the menu would
    // therefore be counted by backClicks.
    back->setGeometry(rectOf(entry(0)));
    back->show();
    back->lower();
    QSignalSpy firstEntry(entry(0), &QAbstractButton::clicked);

    doubleClickAt(centreOf(entry(0)));
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QStringLiteral("copy"));
    // The second press and release arrive when the choice has already been made, and they must not
    // emit clicked again.
    EXPECT_EQ(firstEntry.count(), 1);
    EXPECT_EQ(layer->entries().size(), 1) << "the closing menu still covers the page";
    // Another quick click while it fades.
    clickAt(centreOf(back));
    // Only after the transition may the layer be empty. Until then the fading menu has to swallow
    // input, which the zero counts below confirm.
    finishTransitions();
    EXPECT_TRUE(layer->entries().isEmpty());
    EXPECT_EQ(backClicks.count(), 0);
    EXPECT_EQ(pageClicks.count(), 0);
}

TEST_F(AnchoredActionMenuTest, AClickCountsOnlyWhileTheMenuIsTheTopModal)
{
    auto chosen = open();
    QAbstractButton *first = entry(0);
    auto *dialog = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    dialog->addAction(QStringLiteral("好的"));
    test::TaskProbe<std::any> above(showOrvatDialog(page, dialog));
    advance(200ms);

    // Calling click() directly skips hit testing, so the dialog's barrier cannot stop it. The menu
    // itself has to ignore the choice while another modal is above it.
    first->click(); // as a stray event reaching it would
    EXPECT_FALSE(chosen->done());
    pressKey(Qt::Key_Escape); // closes the dialog only
    // Takes the closing dialog out of the layer, which makes the menu the top modal again; the
    // same click() then counts.
    finishTransitions();
    EXPECT_TRUE(above.done());
    EXPECT_FALSE(chosen->done());
    first->click();
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QStringLiteral("copy"));
}

// Focus starts on the first entry, so two steps down and one up end on index 1, and Return chooses
// that entry.
TEST_F(AnchoredActionMenuTest, ArrowKeysMoveThroughTheEntries)
{
    auto chosen = open();
    EXPECT_EQ(QApplication::focusWidget(), entry(0));
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), entry(2));
    pressKey(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), entry(1));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(chosen->done());
    EXPECT_EQ(chosen->value(), QStringLiteral("recall"));
}

TEST_F(AnchoredActionMenuTest, NearTheBottomEdgeItOpensAbove)
{
    anchor->setGeometry(20, 560, 120, 48);
    auto chosen = open();
    const QRect card = rectOf(menu()->card());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: the card covers y
    // 422 to 555, and the 4 px gap ends at the anchor's top, 560.
    EXPECT_EQ(card.bottom(), 560 - 4 - 1);
    // Aligning the right edges would give 20 + 120 - 180 = -40, so the left margin of 8 wins.
    EXPECT_EQ(card.left(), 8) << "and near the left edge it is pushed to the margin";
}

TEST_F(AnchoredActionMenuTest, ADestructiveEntryIsPaintedInTheDangerColour)
{
    std::vector<AnchoredActionMenuEntry<int>> entries = {
        {0, QStringLiteral("举报内容"), {}},
        {1, QStringLiteral("删除"), {}, true},
    };
    test::TaskProbe<std::optional<int>> chosen(showAnchoredActionMenu(anchor, entries));
    advance(200ms);
    // Counts strongly red pixels in the painted widget. White or grey fails the green and blue
    // limits, so ordinary text on a light background adds nothing, and a single match is enough to
    // show the danger colour.
    const auto reddish = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 140 && c.blue() < 140)
                    ++count;
            }
        }
        return count;
    };
    EXPECT_GT(reddish(entry(1)), 0);
    EXPECT_EQ(reddish(entry(0)), 0);
}

TEST_F(AnchoredActionMenuTest, Renders)
{
    std::vector<AnchoredActionMenuEntry<int>> entries;
    const QString labels[] = {QStringLiteral("复制"), QStringLiteral("转发"),
                              QStringLiteral("收藏到默认收藏夹里"), QStringLiteral("删除")};
    // Just the last entry is marked destructive, so the picture shows both text colours along with
    // a longer label.
    for (int i = 0; i < 4; ++i)
        entries.push_back({i, labels[i], {}, i == 3});
    test::TaskProbe<std::optional<int>> chosen(showAnchoredActionMenu(anchor, entries));
    advance(200ms);
    pressKey(Qt::Key_Down); // a keyboard focus highlight on the second entry
    snapshot(QStringLiteral("anchored_action_menu"));
}

} // namespace
} // namespace orvat
