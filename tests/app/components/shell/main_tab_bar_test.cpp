/*
 * Drives a shown MainTabBar with real mouse and key events and checks its names, selection signal,
 * unread badge and size rule. Clicks report a destination through tabSelected, while the
 * highlighted tab is set through setCurrentIndex, so the tests check the two separately.
 */
#include "app/components/shell/main_tab_bar.h"
#include "app/components/shell/message_tab_icon.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

class MainTabBarTest : public ::testing::Test
{
protected:
    // Uses EXPECT because a gtest ASSERT returns from the function, which a constructor does not
    // allow.
    MainTabBarTest()
    {
        bar.resize(390, bar.sizeHint().height());
        bar.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }

    // Only the button at index 3 has a message icon; the others answer null.
    MessageTabIcon *icon() const { return bar.button(3)->messageIcon(); }

    MainTabBar bar;
};

TEST_F(MainTabBarTest, FiveDestinationsByName)
{
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << bar.button(i)->accessibleName();
    EXPECT_EQ(names, (QStringList{"首页", "社区", "社群", "消息", "我的"}));
    EXPECT_EQ(bar.height(), MainTabBar::barHeight + 1) << "58 and the hairline";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.button(i)->messageIcon() != nullptr, i == 3);
}

TEST_F(MainTabBarTest, ClicksAndKeysSelectADestination)
{
    QSignalSpy selected(&bar, &MainTabBar::tabSelected);
    QTest::mouseClick(bar.button(2), Qt::LeftButton);
    bar.button(4)->setFocus();
    QTest::keyClick(bar.button(4), Qt::Key_Return);
    // Stops here on a wrong count, since the reads below would run past the recorded signals.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 2);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 4);

    bar.setCurrentIndex(2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.button(i)->isSelected(), i == 2);
    EXPECT_FALSE(icon()->isBadgeVisible());
}

TEST_F(MainTabBarTest, TheMessageBadgeCapsAt99Plus)
{
    struct Case
    {
        int count;
        QString text;
    };
    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(bar.button(3));
    ASSERT_NE(tab, nullptr);
    // Zero comes last, so it must clear the "99+" left by the case before it.
    for (const Case &c : {Case{7, "7"}, Case{99, "99"}, Case{100, "99+"}, Case{0, ""}}) {
        bar.setBadgeCount(c.count);
        EXPECT_EQ(icon()->badgeText(), c.text) << c.count;
        EXPECT_EQ(icon()->isBadgeVisible(), c.count > 0);
        // What is painted is also heard.
        EXPECT_EQ(tab->text(QAccessible::Description),
                  c.count > 0 ? c.text + QStringLiteral("条未读") : QString())
            << c.count;
    }
}

TEST(MainTabBarFit, NeedsRoomForItsHeight)
{
    // The bar needs 59: 58 plus the hairline. Enough height with a width of 1 is refused too.
    EXPECT_TRUE(MainTabBar::fitsInto({390, 59}));
    EXPECT_FALSE(MainTabBar::fitsInto({390, 58}));
    EXPECT_FALSE(MainTabBar::fitsInto({1, 700}));
}

} // namespace
