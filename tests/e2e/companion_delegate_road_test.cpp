// Naming an on-site contact through the real app and a real stand-in: the
// buyer 13800000001's newest order is brought to "booked" through the
// control (claimed by the service person, accepted, paid in the phone app);
// on its page "指定现场联系人" opens the friend sheet, which lists neither the
// buyer nor the service person, and the invitation is sent after the friend
// is checked again; the control then accepts as the invited friend. Runs
// after the earlier roads, in their home and world.
#include "road_test.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kNewestOrder = QStringLiteral("1012");

class CompanionDelegateRoad : public RoadTest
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

    // The order as the stand-in keeps it.
    QJsonObject stored()
    {
        const auto [status, body] =
            control(QStringLiteral("/control/companion/bookings/%1").arg(kNewestOrder), {}, "GET");
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        return root.value(QStringLiteral("data")).isObject()
                   ? root.value(QStringLiteral("data")).toObject()
                   : root;
    }

    std::pair<int, QByteArray> act(const QString &action, QJsonObject body = {})
    {
        body.insert(QStringLiteral("action"), action);
        return control(QStringLiteral("/control/companion/bookings/%1/act").arg(kNewestOrder),
                       body);
    }

    QWidget *bookingPage() const
    {
        for (QWidget *page :
             window->findChildren<QWidget *>(QStringLiteral("companion-booking-page")))
            if (page->isVisible())
                return page;
        return nullptr;
    }

    bool pageShows(const QString &text) const
    {
        QWidget *page = bookingPage();
        if (!page)
            return false;
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->isVisibleTo(page) && label->text() == text)
                return true;
        return false;
    }

    QPushButton *action(const QString &name) const
    {
        QWidget *page = bookingPage();
        if (!page)
            return nullptr;
        for (QPushButton *button :
             page->findChildren<QPushButton *>(QStringLiteral("companion-action-") + name))
            if (button->isVisibleTo(page))
                return button;
        return nullptr;
    }
};

TEST_F(CompanionDelegateRoad, TheBuyerInvitesAFriendWhoAccepts)
{
    // Whatever earlier roads left, the newest order goes on to "booked".
    for (int step = 0; step < 6; ++step) {
        const QString status = stored().value(QStringLiteral("status")).toString();
        if (status == QStringLiteral("BOOKED"))
            break;
        std::pair<int, QByteArray> answer;
        if (status == QStringLiteral("MATCHING"))
            answer = act(QStringLiteral("claim"));
        else if (status == QStringLiteral("CANDIDATE_HELD"))
            answer = act(QStringLiteral("accept"));
        else if (status == QStringLiteral("AWAITING_PAYMENT"))
            answer =
                control(QStringLiteral("/control/companion/bookings/%1/pay").arg(kNewestOrder), {});
        else
            FAIL() << "the newest order is " << status.toStdString();
        ASSERT_EQ(answer.first, 200) << answer.second.toStdString();
    }
    ASSERT_EQ(stored().value(QStringLiteral("status")).toString(), QStringLiteral("BOOKED"));

    QWidget *recent = reachOnTab(0, [&]() -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("companion-home-recent"));
        return found && found->isVisible() &&
                       static_cast<QAbstractButton *>(found)->text().contains(QStringLiteral(" · "))
                   ? found
                   : nullptr;
    });
    ASSERT_NE(recent, nullptr) << standin->output().toStdString();
    driver->scrollIntoView(recent);
    driver->click(recent);
    ASSERT_TRUE(driver->waitUntil([&] { return pageShows(QStringLiteral("已预约 · 待出行")); }))
        << standin->output().toStdString();

    QPushButton *invite = nullptr;
    ASSERT_TRUE(driver->waitUntil(
        [&] { return (invite = action(QStringLiteral("delegate"))) != nullptr; }));
    EXPECT_EQ(invite->text(), QStringLiteral("指定现场联系人"));
    driver->scrollIntoView(invite);
    driver->click(invite);

    // The sheet: the buyer and the service person are never among the rows.
    auto *list = qobject_cast<QListView *>(driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("companion-delegate-list")); }));
    ASSERT_NE(list, nullptr) << "the friend sheet opens";
    ASSERT_TRUE(driver->waitUntil([&] { return list->model()->rowCount() > 0; }));
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows.append(list->model()->index(row, 0).data(Qt::DisplayRole).toString());
    EXPECT_FALSE(rows.contains(QStringLiteral("小周")))
        << rows.join(QLatin1Char(',')).toStdString();

    list->setCurrentIndex(list->model()->index(0, 0));
    QWidget *next = WindowDriver::anywhere(QStringLiteral("companion-delegate-next"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return next->isEnabled(); }));
    // The sheet has slid all the way up: 0.85 of the window.
    ASSERT_TRUE(driver->waitUntil(
        [&] { return list->mapTo(window.get(), QPoint()).y() < window->height() * 0.35; }));
    driver->snapshot(QStringLiteral("companion_delegate_sheet"));
    driver->click(next);
    QWidget *confirm =
        driver->waitFor([&] { return WindowDriver::buttonAnywhere(QStringLiteral("确认邀请")); });
    ASSERT_NE(confirm, nullptr) << "the confirmation asks first";
    driver->click(confirm);

    ASSERT_TRUE(driver->waitUntil([&] {
        return !stored().value(QStringLiteral("grants")).toArray().isEmpty();
    })) << "the invitation reaches the stand-in\n"
        << standin->output().toStdString();
    ASSERT_TRUE(driver->waitUntil([&] {
        return action(QStringLiteral("revoke_delegate")) != nullptr;
    })) << "the page offers to revoke the invitation";
    ASSERT_TRUE(driver->waitUntil([&] {
        return WindowDriver::anywhere(QStringLiteral("companion-delegate-list")) == nullptr;
    })) << "the sheet is gone";
    driver->snapshot(QStringLiteral("companion_delegate_invited"));

    const auto [status, body] = act(QStringLiteral("accept_delegate"));
    EXPECT_EQ(status, 200) << body.toStdString();
}

} // namespace
