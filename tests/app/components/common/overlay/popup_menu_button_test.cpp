/*
 * Checks where the popup menu lands and how the live button behaves. The placement test hands
 * plain rectangles to a free function, so it needs no window. The other tests share a fixture with
 * a button near the page's right edge: they give it items, open the menu by click or key, let
 * virtual time pass, then measure rows or send input. A choice comes back through the selected
 * signal and a dismissal through canceled.
 */
#include "app/components/common/overlay/orvat_menu_surface.h"
#include "app/components/common/overlay/orvat_popup_menu_button.h"
#include "framework/routing/overlay_layer.h"
#include "overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

TEST(OrvatPopupMenuRect, LiesOverTheButtonAndInsideTheWindow)
{
    const QRect area(0, 0, 390, 640);
    struct Case
    {
        const char *what;
        QRect button;
        QSize natural;
        QRect expected;
    };
    // The window is 390 by 640. In the second case a left-aligned menu would end at 330 + 150 =
    // 480, so it takes the button's right edge instead: 374 - 150 = 224. Low down, 580 + 146
    // passes 640 and the top becomes 640 - 8 - 146 = 486. The oversized menu is cut to 640 - 2 * 8
    // = 624.
    const Case cases[] = {
        {"left edges aligned", {20, 60, 44, 44}, {150, 146}, {20, 60, 150, 146}},
        {"no room to the right: right edges aligned",
         {330, 60, 44, 44},
         {150, 146},
         {224, 60, 150, 146}},
        {"low on the window: moved up", {330, 580, 44, 44}, {150, 146}, {224, 486, 150, 146}},
        {"taller than the window", {20, 60, 44, 44}, {150, 900}, {20, 8, 150, 624}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orvatPopupMenuRect(c.button, area, c.natural), c.expected) << c.what;
}

class PopupMenuButtonTest : public test::OverlayTestWindow
{
protected:
    void SetUp() override
    {
        // page starts as null, so the base setup has to run before the button that takes it as
        // parent.
        OverlayTestWindow::SetUp();
        button = new OrvatPopupMenuButton(page);
        // Far enough right that the menu has to align to the button's right edge, which a later
        // test checks.
        button->move(320, 40);
        button->show();
    }

    // count must lie between 0 and 4: it indexes the four labels without a check. Values are
    // numbered from zero, so the second row carries "item1".
    void setItems(int count)
    {
        const QString labels[] = {QStringLiteral("分享"), QStringLiteral("举报"),
                                  QStringLiteral("不感兴趣"), QStringLiteral("删除")};
        QList<OrvatPopupMenuItem> items;
        for (int i = 0; i < count; ++i)
            items << OrvatPopupMenuItem{QStringLiteral("item%1").arg(i), labels[i], {}, true};
        button->setItems(items);
    }

    void openMenu()
    {
        clickAt(centreOf(button));
        advance(200ms);
    }

    OrvatMenuSurface *menu() { return window.findChild<OrvatMenuSurface *>(); }

    OrvatPopupMenuButton *button = nullptr;
};

TEST_F(PopupMenuButtonTest, PutsADividerBetweenConsecutiveItemsOnly)
{
    for (const int count : {1, 2, 4}) {
        setItems(count);
        openMenu();
        ASSERT_NE(menu(), nullptr);
        const QList<QAbstractButton *> rows = menu()->entryWidgets();
        const QList<QWidget *> dividers =
            menu()->findChildren<QWidget *>(QStringLiteral("orvat-menu-divider"));
        ASSERT_EQ(rows.size(), count);
        ASSERT_EQ(dividers.size(), count - 1) << count << " items";
        // QRect::bottom() is the last row of pixels inside the rectangle, so touching neighbours
        // differ by one.
        for (int i = 0; i + 1 < count; ++i) {
            const QRect divider = rectOf(dividers[i]);
            EXPECT_EQ(divider.height(), 1);
            EXPECT_EQ(divider.top(), rectOf(rows[i]).bottom() + 1);
            EXPECT_EQ(divider.bottom() + 1, rectOf(rows[i + 1]).top());
        }
        // Rows are 48 high and dividers 1: four items give 192 + 3 = 195.
        EXPECT_EQ(rectOf(menu()->card()).height(), count * 48 + count - 1);
        pressKey(Qt::Key_Escape);
        // Lets the closed menu be deleted, so that menu() finds the new one in the next round and
        // not a leftover.
        finishTransitions();
    }
}

TEST_F(PopupMenuButtonTest, EmitsTheChosenValueOrCanceled)
{
    setItems(3);
    QSignalSpy selected(button, &OrvatPopupMenuButton::selected);
    QSignalSpy canceled(button, &OrvatPopupMenuButton::canceled);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("显示菜单"));

    openMenu();
    EXPECT_TRUE(button->isMenuOpen());
    const QRect card = rectOf(menu()->card());
    EXPECT_EQ(card.top(), rectOf(button).top()) << "the menu lies over the button";
    EXPECT_EQ(card.right(), rectOf(button).right()) << "no room to the right of it";
    clickAt(centreOf(menu()->entryWidgets().at(1)));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("item1"));
    finishTransitions();
    EXPECT_FALSE(button->isMenuOpen());

    openMenu();
    clickAt(QPoint(20, 500)); // elsewhere
    EXPECT_EQ(canceled.count(), 1);
    finishTransitions();

    // From the keyboard: Enter opens it, arrows move, Enter chooses.
    button->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    advance(200ms);
    // Opening puts the focus on the first row, so a single Down reaches the second, "item1".
    ASSERT_NE(menu(), nullptr);
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(1).at(0).toString(), QStringLiteral("item1"));
    // Still one from the click elsewhere: choosing an item does not also emit canceled.
    EXPECT_EQ(canceled.count(), 1);
}

TEST_F(PopupMenuButtonTest, DisabledItemsCannotBeChosenOrReachedWithArrows)
{
    button->setItems({
        {1, QStringLiteral("编辑"), {}, true},
        {2, QStringLiteral("置顶（已达上限）"), {}, false},
        {3, QStringLiteral("删除"), {}, true},
    });
    QSignalSpy selected(button, &OrvatPopupMenuButton::selected);
    openMenu();
    const QList<QAbstractButton *> rows = menu()->entryWidgets();
    clickAt(centreOf(rows[1]));
    EXPECT_EQ(selected.count(), 0);
    // The click on the disabled row neither closed the menu nor took the focus from the first row.
    EXPECT_EQ(QApplication::focusWidget(), rows[0]);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows[2]);
    pressKey(Qt::Key_Space);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 3);
}

TEST_F(PopupMenuButtonTest, Renders)
{
    setItems(4);
    openMenu();
    snapshot(QStringLiteral("popup_menu"));
    const QImage image = test::renderWidget(window, 2);
    const QRect card = rectOf(menu()->card());
    // The image has two pixels per logical unit, hence the factor. The point lies 6 in from the
    // left, halfway down the first 48-high row.
    EXPECT_EQ(image.pixelColor((card.topLeft() + QPoint(6, 24)) * 2), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(card.topRight() * 2), QColor(Qt::white)) << "a rounded corner";
}

} // namespace
} // namespace orvat
