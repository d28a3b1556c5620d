// The menu section, the status badge and the confirmation dialog of the
// settings kit.

#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_compact_switch.h"
#include "app/components/mine/mine_confirm_dialog.h"
#include "app/components/mine/mine_menu_section.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/constants/orvat_colors.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Each item records its own title when tapped. The title is copied into the callback because the
// loop reference does not outlive the loop, while `tapped` is kept as a pointer and must live as
// long as the items are used.
QList<MineMenuItem> itemsTitled(const QStringList &titles, QStringList *tapped)
{
    QList<MineMenuItem> items;
    for (const QString &title : titles)
        items.append({title, std::nullopt, [tapped, title] { tapped->append(title); }});
    return items;
}

TEST(MineKitMenu, RowsFollowTheItemsWithADividerOnlyBetweenTwo)
{
    test::applyAppTheme();
    struct Case
    {
        QStringList titles;
        int dividers;
    };
    // One divider fewer than there are rows: one title gives none, three give two.
    const Case cases[] = {
        {{QStringLiteral("关于")}, 0},
        {{QStringLiteral("账号与安全"), QStringLiteral("通知与推送"), QStringLiteral("关于")}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titles.size());
        QStringList tapped;
        MineMenuSection section(itemsTitled(c.titles, &tapped));
        // The section gets its natural height and is shown, and the events run, before any click.
        // Otherwise the rows might not yet have the rectangles whose centres are clicked.
        section.resize(320, section.sizeHint().height());
        section.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(section.findChildren<MineCardDivider *>().size(), c.dividers);
        ASSERT_EQ(section.rows().size(), c.titles.size());
        // In order, each below the divider that follows the one before.
        QList<QWidget *> children = section.cardChildren();
        EXPECT_FALSE(qobject_cast<MineCardDivider *>(children.last())) << "none after the last";
        for (int i = 0; i < c.titles.size(); ++i) {
            MineSettingRow *row = section.rows()[i];
            EXPECT_EQ(row->title(), c.titles[i]);
            EXPECT_TRUE(row->dense());
            EXPECT_TRUE(row->showsChevron());
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        }
        // Compares the whole list, so a row that answers twice, not at all or with another row's
        // callback fails here.
        EXPECT_EQ(tapped, c.titles);
    }
}

TEST(MineKitMenu, AnItemWithoutATapIsInertAndShowsItsValue)
{
    test::applyAppTheme();
    // The empty callback is what makes the row inert. Both the tap and the chevron depend on it,
    // while the value is shown all the same.
    MineMenuSection section({{QStringLiteral("当前版本"), QStringLiteral("1.0.3"), {}}});
    section.resize(320, section.sizeHint().height());
    section.show();
    QCoreApplication::processEvents();
    MineSettingRow *row = section.row(QStringLiteral("当前版本"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isTappable());
    EXPECT_FALSE(row->showsChevron());
    EXPECT_EQ(row->shownValue(), QStringLiteral("1.0.3"));
}

TEST(MineKitMenu, ACompactSwitchWithoutAnOwnerIgnoresClicks)
{
    test::applyAppTheme();
    QList<bool> reported;
    MineCompactSwitch toggle(false, true, [&reported](bool next) { reported.append(next); });
    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // The switch starts at false and reports the value it would like to have, true. Its own value
    // is left alone, as the last check of this test confirms.
    EXPECT_EQ(reported, QList<bool>{true});
    // An empty callback takes the owner away from a switch that already worked, so the change must
    // take effect at once and not only at construction.
    toggle.setOnChanged({});
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Tries every action the switch offers by the names it gives itself, so the test needs no list
    // of its own.
    for (const QString &action : actions->actionNames())
        actions->doAction(action);
    EXPECT_EQ(reported, QList<bool>{true}) << "neither a click nor assistive technology reaches it";
    EXPECT_FALSE(toggle.value());
}

TEST(MineKitMenu, TheBadgeIsAPillNamedByItsLabel)
{
    test::applyAppTheme();
    MineStatusBadge badge(QStringLiteral("审核中"), OrvatColors::brand);
    // The expected size is measured with the badge's own font, so it holds whatever font the
    // platform supplies. Around the text there are 18 pixels of width and 8 of height in total.
    const QFontMetrics metrics(badge.font());
    EXPECT_EQ(badge.sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("审核中")) + 18,
                                      metrics.height() + 8));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&badge)->text(QAccessible::Name),
              QStringLiteral("审核中"));
    // Changing the label must also change the accessible name, or a screen reader would go on
    // announcing the old status.
    badge.setLabel(QStringLiteral("已通过"));
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("已通过"));
    badge.resize(badge.sizeHint());
    // At ratio 2, image row 2 is one logical pixel below the top edge. In the middle of the width
    // that is already inside the pill, while pixel (0, 0) is cut off by the rounding.
    const QImage image = test::renderWidget(badge, 2);
    EXPECT_NE(image.pixelColor(0, 0), image.pixelColor(image.width() / 2, 2))
        << "the corner lies outside the rounded pill";
    test::saveSnapshots(badge, QStringLiteral("mine_status_badge"));
}

class MineKitConfirm : public test::OverlayTestWindow
{
protected:
    // Starts the dialog and returns the probe that will hold its answer. The task is still open on
    // return, so the caller must close the dialog and check done() before it reads the value.
    std::unique_ptr<test::TaskProbe<bool>> ask(bool destructive = false)
    {
        auto probe = std::make_unique<test::TaskProbe<bool>>(
            showMineConfirmDialog(page, QStringLiteral("退出登录？"),
                                  QStringLiteral("退出后需要重新登录"), QStringLiteral("退出"),
                                  destructive));
        // Moves the test clock on after opening, so that the buttons are looked up and clicked
        // with the dialog on screen.
        advance(200ms);
        return probe;
    }
    // Searches the whole window by object name and returns null if there is no such button. With
    // two dialogs open it could return either one's, so each round has to close its dialog before
    // the next begins.
    QPushButton *button(const char *name) const
    {
        return window.findChild<QPushButton *>(QString::fromLatin1(name));
    }
};

TEST_F(MineKitConfirm, OnlyTheConfirmButtonAnswersTrue)
{
    enum class Way { confirm, cancel, outside, escape };
    // Dismissing the dialog counts as a refusal: a click outside and the Escape key give the same
    // false as the cancel button, so a caller needs no third outcome.
    const struct
    {
        Way way;
        bool answer;
    } cases[] = {
        {Way::confirm, true},
        {Way::cancel, false},
        {Way::outside, false},
        {Way::escape, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.way));
        auto answer = ask();
        ASSERT_NE(button("mine_confirm_accept"), nullptr);
        ASSERT_NE(button("mine_confirm_cancel"), nullptr);
        switch (c.way) {
        case Way::confirm:
            clickAt(centreOf(button("mine_confirm_accept")));
            break;
        case Way::cancel:
            clickAt(centreOf(button("mine_confirm_cancel")));
            break;
        case Way::outside:
            // A point close to the window's top left corner, away from the dialog.
            clickAt(QPoint(4, 4));
            break;
        case Way::escape:
            pressKey(Qt::Key_Escape);
            break;
        }
        // The answer is checked only after the closing transition has run. The next round also
        // relies on this, because it looks for the buttons under the same names.
        finishTransitions();
        ASSERT_TRUE(answer->done());
        EXPECT_EQ(answer->value(), c.answer);
    }
}

TEST_F(MineKitConfirm, TheAnswersAreStackedAtFullWidthConfirmFirst)
{
    // The destructive form must keep the same texts, order and widths. Only its snapshot gets a
    // name of its own, so neither picture overwrites the other.
    for (const bool destructive : {false, true}) {
        SCOPED_TRACE(destructive);
        auto answer = ask(destructive);
        QPushButton *confirm = button("mine_confirm_accept");
        QPushButton *cancel = button("mine_confirm_cancel");
        ASSERT_TRUE(confirm && cancel);
        EXPECT_EQ(confirm->text(), QStringLiteral("退出"));
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        // The rectangles come from rectOf and not from geometry(), which is relative to each
        // button's own parent and would not compare if the parents differed.
        EXPECT_LT(rectOf(confirm).bottom(), rectOf(cancel).top());
        EXPECT_EQ(rectOf(confirm).width(), rectOf(cancel).width());
        EXPECT_EQ(rectOf(confirm).left(), rectOf(cancel).left());
        QStringList texts;
        // The title is looked for in the text of all labels, so the test does not depend on which
        // label carries it. The separator keeps two neighbouring labels from forming a match
        // together.
        for (QLabel *label : window.findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("退出登录？")));
        snapshot(destructive ? QStringLiteral("mine_confirm_destructive")
                             : QStringLiteral("mine_confirm"));
        // Nothing has been answered yet at this point. Escape closes the dialog so that the next
        // round starts without one.
        pressKey(Qt::Key_Escape);
        finishTransitions();
        ASSERT_TRUE(answer->done());
    }
}

} // namespace
} // namespace orvat
