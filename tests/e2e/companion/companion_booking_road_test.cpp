// A companion order through the real app and a real stand-in: signed in as
// the buyer 13800000001, the home card's "我的订单" opens the newest order
// (waiting for a service person); once the control claims it as the service
// person 13800000004 the page shows the claim, and "确认此人员" turns it into
// an order awaiting payment, whose "前往付款" only says where to pay. Runs
// after the earlier roads, in their home and world.
#include "companion_booking_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class CompanionBookingRoad : public RoadTest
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

    QWidget *bookingPage() const { return CompanionBookingScreen(window.get()).page(); }
    bool pageShows(const QString &text) const
    {
        return CompanionBookingScreen(window.get()).shows(text);
    }
    QPushButton *action(const QString &name) const
    {
        return CompanionBookingScreen(window.get()).action(name);
    }
};

TEST_F(CompanionBookingRoad, TheNewestOrderOpensIsClaimedAndConfirmed)
{
    QWidget *recent = reachOnTab(0, [&]() -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("companion-home-recent"));
        return found && found->isVisible() &&
                       static_cast<QAbstractButton *>(found)->text().contains(QStringLiteral(" · "))
                   ? found
                   : nullptr;
    });
    ASSERT_NE(recent, nullptr) << "the home card lists the newest order\n"
                               << standin->output().toStdString();
    driver->scrollIntoView(recent);
    driver->click(recent);
    ASSERT_TRUE(driver->waitUntil([&] {
        return pageShows(QStringLiteral("正在寻找合适的服务人员"));
    })) << "the newest order waits for a service person\n"
        << standin->output().toStdString();
    QWidget *page = bookingPage();
    // The rules panel ends with the order's number.
    QString id;
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("预约编号 ")))
            id = label->text().mid(5);
    ASSERT_FALSE(id.isEmpty());
    driver->snapshot(QStringLiteral("companion_booking_matching"));

    const auto [status, body] =
        control(QStringLiteral("/control/companion/bookings/%1/act").arg(id),
                QJsonObject{{QStringLiteral("action"), QStringLiteral("claim")}});
    ASSERT_EQ(status, 200) << body.toStdString();

    // F5 reloads at once instead of waiting for the next 15 s tick.
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(driver->waitUntil([&] {
        return pageShows(QStringLiteral("已有人员接单，请确认"));
    })) << "the claim shows\n"
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("companion_booking_claimed"));

    QPushButton *accept = action(QStringLiteral("accept"));
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), QStringLiteral("确认此人员"));
    driver->click(accept);
    ASSERT_TRUE(driver->waitUntil([&] { return pageShows(QStringLiteral("待付款")); }))
        << standin->output().toStdString();
    QPushButton *pay = nullptr;
    ASSERT_TRUE(
        driver->waitUntil([&] { return (pay = action(QStringLiteral("pay"))) != nullptr; }));
    EXPECT_EQ(pay->text(), QStringLiteral("前往付款"));
    driver->snapshot(QStringLiteral("companion_booking_awaiting_payment"));

    // No payment channel on this desktop: the button only says where to pay.
    driver->click(pay);
    ASSERT_TRUE(driver->waitUntil([&] {
        for (QWidget *bar : window->findChildren<QWidget *>(QStringLiteral("orvat-snack-bar")))
            for (QLabel *label : bar->findChildren<QLabel *>())
                if (bar->isVisible() &&
                    label->text() == QStringLiteral("请在手机应用中使用微信或支付宝付款"))
                    return true;
        return false;
    }));
    EXPECT_TRUE(pageShows(QStringLiteral("待付款")));
}

} // namespace
