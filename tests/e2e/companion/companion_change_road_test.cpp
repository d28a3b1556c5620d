// A trip change through the real app and a real stand-in: the service person
// (through the control) proposes an hour more on the buyer 13800000001's
// newest order, once it is booked; the order page lists the change, its page
// shows the extra cost, "同意变更" agrees after asking, "确认并支付差额" only
// says where to pay, and once the control pays the difference the change has
// taken effect. Runs after the earlier roads, in their home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// The control calls address the order by this id while the app opens it from the home card, so it
// must be the order that card shows.
const QString kNewestOrder = QStringLiteral("1012");

class CompanionChangeRoad : public RoadTest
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

    static QJsonObject dataOf(const QByteArray &body)
    {
        // A body that isn't a JSON object, or has no data object, gives an empty object, and the
        // fields read from it are then empty or 0.
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        return root.value(QStringLiteral("data")).toObject();
    }
    QJsonObject stored()
    {
        // Only the body is kept. A failed read therefore shows up as an empty status, which the
        // booking loop below reports through FAIL.
        return dataOf(
            control(QStringLiteral("/control/companion/bookings/%1").arg(kNewestOrder), {}, "GET")
                .second);
    }
    std::pair<int, QByteArray> act(const QString &action, QJsonObject body = {})
    {
        // The action's name travels in the same object as its arguments, so a change posts both
        // "action" and "duration_minutes".
        body.insert(QStringLiteral("action"), action);
        return control(QStringLiteral("/control/companion/bookings/%1/act").arg(kNewestOrder),
                       body);
    }
    QString changeStatus(const QString &changeId)
    {
        // The stored list holds ids as numbers while the test keeps its id as a string, so each is
        // turned into decimal text first: 7 matches "7". An id not in the list gives an empty
        // status.
        for (const QJsonValue &change : stored().value(QStringLiteral("changes")).toArray())
            if (QString::number(change.toObject().value(QStringLiteral("id")).toInteger()) ==
                changeId)
                return change.toObject().value(QStringLiteral("status")).toString();
        return {};
    }
    // A label on screen reading `text`.
    bool shows(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    QAbstractButton *changeRow() const
    {
        // The row's class is tested by its meta-object name, which needs no header for it. The
        // accessible name then tells trip changes from other records of that class.
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->inherits("orvat::CompanionRecordRow") &&
                button->accessibleName().contains(QStringLiteral("行程变更")))
                return button;
        return nullptr;
    }
};

TEST_F(CompanionChangeRoad, TheServicePersonsChangeIsAgreedAndTakesEffectOncePaid)
{
    // Whatever earlier roads left, the newest order goes on to "booked".
    for (int step = 0; step < 6; ++step) {
        // The status is read again on each pass and picks the next move. An order at MATCHING
        // needs claim, accept and pay, which takes three passes, and the fourth sees BOOKED and
        // stops.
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
    // The hour is added to the order's present length, not to a fixed one, so an earlier change
    // doesn't matter: 480 minutes would become 540.
    const int minutes = stored().value(QStringLiteral("duration_minutes")).toInt();
    const auto [proposedStatus, proposedBody] =
        act(QStringLiteral("change"), {{QStringLiteral("duration_minutes"), minutes + 60}});
    ASSERT_EQ(proposedStatus, 200) << proposedBody.toStdString();
    // This id ties the later status checks to the change just proposed, even if the order holds
    // others.
    const QString changeId = dataOf(proposedBody).value(QStringLiteral("id")).toString();
    ASSERT_FALSE(changeId.isEmpty());

    // The card counts as found only when its text contains " · ", so a visible card without an
    // order's details keeps the wait going.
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
    QAbstractButton *row = nullptr;
    // The lambda stores the row as it polls, so once the wait succeeds, row is the button that was
    // just found.
    ASSERT_TRUE(driver->waitUntil([&] { return (row = changeRow()) != nullptr; }))
        << "the order page lists the change\n"
        << standin->output().toStdString();
    driver->scrollIntoView(row);
    driver->click(row);

    QWidget *accept = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("companion-change-accept")); });
    ASSERT_NE(accept, nullptr) << "the change page offers the buyer's agreement\n"
                               << standin->output().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("等待双方确认")));
    // The proposal came from the service person, so that side already counts as agreed and only
    // the buyer's answer is open.
    EXPECT_TRUE(shows(QStringLiteral("服务人员：已同意")));
    driver->snapshot(QStringLiteral("companion_change_pending"));
    driver->click(accept);
    // Clicking accept only opens a question; the agreement is sent after this second button is
    // clicked.
    QWidget *confirm =
        driver->waitFor([&] { return WindowDriver::buttonAnywhere(QStringLiteral("确认")); });
    ASSERT_NE(confirm, nullptr) << "the agreement asks first";
    driver->click(confirm);
    ASSERT_TRUE(driver->waitUntil([&] {
        return changeStatus(changeId) == QStringLiteral("ready");
    })) << standin->output().toStdString();

    QWidget *pay = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("companion-change-pay")); });
    ASSERT_NE(pay, nullptr) << "the page shows what is left: paying the difference";
    EXPECT_TRUE(shows(QStringLiteral("待购买人确认生效")));
    driver->snapshot(QStringLiteral("companion_change_ready"));
    driver->click(pay);
    EXPECT_EQ(changeStatus(changeId), QStringLiteral("ready")) << "nothing is paid from here";

    // Paid in the phone app; F5 reads the change again.
    const auto [paidStatus, paidBody] =
        control(QStringLiteral("/control/companion/changes/%1/pay").arg(changeId), {});
    ASSERT_EQ(paidStatus, 200) << paidBody.toStdString();
    // F5 is sent to the change page itself, so the page must be found before the key is pressed.
    QWidget *page = WindowDriver::anywhere(QStringLiteral("companion-change-page"));
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(driver->waitUntil([&] { return shows(QStringLiteral("变更已生效")); }))
        << standin->output().toStdString();
    // This check follows the wait for the new status text, so it looks at the reloaded page and
    // not the one that still offered payment.
    EXPECT_EQ(WindowDriver::anywhere(QStringLiteral("companion-change-pay")), nullptr);
    driver->snapshot(QStringLiteral("companion_change_committed"));
}

} // namespace
