// Service messages through the real app and a real stand-in: the buyer
// 13800000001's newest order, booked, opens from the home card; its "服务沟通"
// leads to the channel, where a line typed and sent with Enter shows as the
// buyer's own, and a message the control writes as the service person 小周
// shows after F5. Runs after the earlier roads, in their home and world.
#include "companion_booking_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kNewestOrder = QStringLiteral("1012");

class CompanionMessagesRoad : public RoadTest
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

    QString status()
    {
        const auto [code, body] =
            control(QStringLiteral("/control/companion/bookings/%1").arg(kNewestOrder), {}, "GET");
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        const QJsonObject order = root.value(QStringLiteral("data")).isObject()
                                      ? root.value(QStringLiteral("data")).toObject()
                                      : root;
        return order.value(QStringLiteral("status")).toString();
    }

    // The first row of the message list, as assistive technology reads it.
    static QString firstRow(QListView *list)
    {
        return list->model()->rowCount() > 0
                   ? list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString()
                   : QString();
    }
};

TEST_F(CompanionMessagesRoad, TheBuyerAndTheServicePersonExchangeAMessage)
{
    // Whatever earlier roads left, the newest order goes on to "booked".
    for (int step = 0; step < 6 && status() != QStringLiteral("BOOKED"); ++step) {
        const QString now = status();
        const QString base = QStringLiteral("/control/companion/bookings/%1").arg(kNewestOrder);
        std::pair<int, QByteArray> answer;
        if (now == QStringLiteral("MATCHING"))
            answer = control(base + QStringLiteral("/act"),
                             QJsonObject{{QStringLiteral("action"), QStringLiteral("claim")}});
        else if (now == QStringLiteral("CANDIDATE_HELD"))
            answer = control(base + QStringLiteral("/act"),
                             QJsonObject{{QStringLiteral("action"), QStringLiteral("accept")}});
        else if (now == QStringLiteral("AWAITING_PAYMENT"))
            answer = control(base + QStringLiteral("/pay"), {});
        else
            FAIL() << "the newest order is " << now.toStdString();
        ASSERT_EQ(answer.first, 200) << answer.second.toStdString();
    }
    ASSERT_EQ(status(), QStringLiteral("BOOKED"));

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
    ASSERT_TRUE(driver->waitUntil([&] {
        return CompanionBookingScreen(window.get()).shows(QStringLiteral("已预约 · 待出行"));
    })) << standin->output().toStdString();

    // The order page's meeting panel leads to the channel.
    QPushButton *chat = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *page = CompanionBookingScreen(window.get()).page();
        if (!page)
            return false;
        for (QPushButton *button : page->findChildren<QPushButton *>())
            if (button->isVisible() && button->accessibleName() == QStringLiteral("服务沟通"))
                chat = button;
        return chat != nullptr;
    })) << "the booked order offers its messages";
    driver->scrollIntoView(chat);
    // The page and its list are covered by what they hold: look for them, not at them.
    const auto shownChild = [&](const char *name) -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QString::fromLatin1(name));
        return found && found->isVisible() ? found : nullptr;
    };
    QWidget *messagesPage =
        driver->clickUntil(chat, [&] { return shownChild("companion-messages-page"); });
    if (!messagesPage)
        driver->snapshot(QStringLiteral("companion_messages_not_opened"));
    ASSERT_NE(messagesPage, nullptr) << standin->output().right(3000).toStdString();

    auto *list = qobject_cast<QListView *>(
        driver->waitFor([&] { return shownChild("companion-messages-list"); }));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return list->model()->rowCount() > 0; }));
    auto *input = qobject_cast<QPlainTextEdit *>(shownChild("companion-message-input"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return input->isEnabled(); }))
        << "a booked order may be written to";

    // Chinese arrives committed by the input method; Enter sends.
    driver->click(input);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("我们八点到一号入口"));
    QCoreApplication::sendEvent(input, &commit);
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(driver->waitUntil([&] {
        return firstRow(list).startsWith(QStringLiteral("我：我们八点到一号入口"));
    })) << firstRow(list).toStdString()
        << "\n"
        << standin->output().toStdString();
    EXPECT_TRUE(input->toPlainText().isEmpty());

    const auto [code, body] =
        control(QStringLiteral("/control/companion/bookings/%1/messages").arg(kNewestOrder),
                QJsonObject{{QStringLiteral("text"), QStringLiteral("收到，我穿蓝色外套")}});
    ASSERT_EQ(code, 200) << body.toStdString();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F5);
    ASSERT_TRUE(driver->waitUntil([&] {
        return firstRow(list).startsWith(QStringLiteral("小周：收到，我穿蓝色外套"));
    })) << firstRow(list).toStdString();
    ASSERT_TRUE(driver->waitUntil(
        [&] { return list->visualRect(list->model()->index(1, 0)).bottom() > 0; }));
    driver->snapshot(QStringLiteral("companion_messages_exchanged"));
}

} // namespace
