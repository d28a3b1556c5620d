// The points mall through the real app and a real stand-in: the complete
// account opens the mall from the companion block of the mine tab, redeems a
// coupon with points, finds it under "兑换记录" and in "我的券", cancels the
// redemption there, and the mall's points card shows the points back. Runs
// after the earlier roads, in their home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kItem = QStringLiteral("陪同服务通用抵扣券");
constexpr qint64 kCost = 120;

class CompanionMallRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    // The visible widget of `name` inside the visible `ancestor` (anywhere
    // when none), the last one made.
    template <typename W = QWidget>
    W *visibleIn(const QString &name, QWidget *ancestor = nullptr) const
    {
        QWidget *root = ancestor ? ancestor : window.get();
        W *found = nullptr;
        for (W *w : root->findChildren<W *>(name))
            if (w->isVisibleTo(window.get()))
                found = w;
        return found;
    }

    // The points the mall's card reads ("可用积分 N"), or -1.
    qint64 shownPoints() const
    {
        QWidget *hero = visibleIn(QStringLiteral("companion_points_hero"));
        if (!hero)
            return -1;
        const QString name = hero->accessibleName();
        const QString prefix = QStringLiteral("可用积分 ");
        return name.startsWith(prefix) ? name.mid(prefix.size()).toLongLong() : -1;
    }

    // The ticket of `title` in `list`, scrolling the list down (so it loads
    // its next pages) until it shows.
    QAbstractButton *ticketIn(const QString &listName, const QString &title)
    {
        QAbstractButton *found = nullptr;
        driver->waitUntil([&] {
            auto *list = visibleIn<QAbstractScrollArea>(listName);
            if (!list)
                return false;
            for (auto *b :
                 list->findChildren<QAbstractButton *>(QStringLiteral("companion_coupon_ticket")))
                if (b->isVisibleTo(window.get()) && b->text() == title)
                    found = b;
            if (!found)
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            return found != nullptr;
        });
        return found;
    }

    // The button `name` of the row holding `ticket`.
    QPushButton *rowButton(QAbstractButton *ticket, const QString &name) const
    {
        for (QWidget *w = ticket; w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String("companion_coupon_row") ||
                w->objectName() == QLatin1String("companion_mall_item_row"))
                return w->findChild<QPushButton *>(name);
        }
        return nullptr;
    }

    bool confirm(const QString &label)
    {
        QWidget *button = driver->waitFor([&] { return WindowDriver::buttonAnywhere(label); });
        if (!button)
            return false;
        driver->click(button);
        return true;
    }
};

TEST_F(CompanionMallRoad, RedeemsACouponWithPointsAndGetsThemBackOnCancelling)
{
    // The companion block sits below the profile's dashboard.
    // Found anew for each click: the mine tab rebuilds its blocks as its data comes in.
    const auto mallTile = [&] { return visibleIn(QStringLiteral("companion-benefit-mall")); };
    ASSERT_NE(reachOnTab(4, mallTile), nullptr) << standin->output().toStdString();
    ASSERT_NE(driver->clickUntil(
                  mallTile, [&] { return driver->named(QStringLiteral("companion_mall_items")); }),
              nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return shownPoints() >= kCost; })) << shownPoints();
    const qint64 before = shownPoints();

    // Redeem: the confirmation names the cost, the card shows the points taken.
    QAbstractButton *ticket = ticketIn(QStringLiteral("companion_mall_items"), kItem);
    ASSERT_NE(ticket, nullptr);
    QPushButton *redeem = rowButton(ticket, QStringLiteral("companion_mall_redeem"));
    ASSERT_NE(redeem, nullptr);
    ASSERT_EQ(redeem->text(), QStringLiteral("兑换"));
    driver->click(redeem);
    ASSERT_TRUE(confirm(QStringLiteral("确认兑换")));
    ASSERT_TRUE(driver->waitUntil([&] { return shownPoints() == before - kCost; }))
        << shownPoints() << " " << standin->output().toStdString();
    // The list is read again: the item is back with one fewer in stock.
    ASSERT_NE(ticketIn(QStringLiteral("companion_mall_items"), kItem), nullptr);
    driver->snapshot(QStringLiteral("companion_mall_road_redeemed"));

    // "兑换记录" lists it with the points spent.
    QWidget *tabs = driver->named(QStringLiteral("companion_mall_tabs"));
    ASSERT_NE(tabs, nullptr);
    QWidget *recordsTab = visibleIn(QStringLiteral("orvat_sliding_tab_1"), tabs);
    ASSERT_NE(recordsTab, nullptr);
    driver->click(recordsTab);
    QAbstractButton *record = ticketIn(QStringLiteral("companion_mall_redemptions"), kItem);
    ASSERT_NE(record, nullptr);
    QWidget *row = record->parentWidget();
    auto *spent =
        row ? row->findChild<QLabel *>(QStringLiteral("companion_coupon_spent")) : nullptr;
    ASSERT_NE(spent, nullptr);
    EXPECT_EQ(spent->text(), QStringLiteral("兑换消耗 %1 积分").arg(kCost));

    // "我的券" has it too; cancelling there gives the points back.
    QWidget *mine = driver->named(QStringLiteral("companion_benefits_coupons"));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(driver->clickUntil(
                  mine, [&] { return visibleIn(QStringLiteral("companion_benefits_list")); }),
              nullptr);
    QAbstractButton *coupon = ticketIn(QStringLiteral("companion_benefits_list"), kItem);
    ASSERT_NE(coupon, nullptr);
    QPushButton *cancel = rowButton(coupon, QStringLiteral("companion_coupon_cancel"));
    ASSERT_NE(cancel, nullptr);
    driver->scrollIntoView(cancel);
    driver->click(cancel);
    ASSERT_TRUE(confirm(QStringLiteral("确认撤销")));
    // The page says it was sent; the coupon then no longer offers cancelling.
    ASSERT_TRUE(driver->waitUntil([&] {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisibleTo(window.get()) &&
                label->text() == QStringLiteral("已提交，请以记录中的处理状态为准"))
                return true;
        return false;
    }));
    ASSERT_TRUE(driver->waitUntil([&] {
        QPointer<QAbstractButton> shown =
            ticketIn(QStringLiteral("companion_benefits_list"), kItem);
        return shown && !rowButton(shown, QStringLiteral("companion_coupon_cancel"));
    }));
    driver->snapshot(QStringLiteral("companion_mall_road_cancelled"));

    QWidget *back = driver->named(QStringLiteral("orvat_app_bar_back"));
    ASSERT_NE(back, nullptr);
    driver->click(back);
    ASSERT_TRUE(driver->waitUntil([&] { return shownPoints() == before; }))
        << shownPoints() << " " << standin->output().toStdString();
}

} // namespace
