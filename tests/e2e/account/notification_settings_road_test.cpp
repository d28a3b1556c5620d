// Quiet hours through the real window, the real stand-in and a notification
// service on the private session bus: the complete account sets "全天" under
// "设置" → "通知与推送", and a friend's message raises no desktop
// notification; with quiet hours switched off again the next one does, at
// once, without leaving the page. Runs in the home and world of the roads
// before.
#include "tests/e2e/road_test.h"
#include "tests/plugins/fake_notification_server.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kMaple = QStringLiteral("13800000004"); // 林间晚风, a friend

class NotificationSettingsRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        if (imPort == 0)
            GTEST_SKIP() << "this build's client has no local IM service";
        ASSERT_TRUE(notifications.start())
            << "the private session bus takes a notification service";
        startStandin();
        startClient();
    }

    QString quietHoursValue() const
    {
        QWidget *value = WindowDriver::anywhere(QStringLiteral("notification-quiet-hours-value"));
        return value ? value->toolTip() : QString();
    }

    // Opens the sheet from the row, picks `option` and confirms.
    void chooseQuietHours(const QString &option)
    {
        QWidget *row = driver->waitFor(
            [&] { return WindowDriver::anywhere(QStringLiteral("notification-quiet-hours-row")); });
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(driver->waitUntil([&] {
            auto *button = qobject_cast<QAbstractButton *>(row);
            return button && button->isEnabled() && quietHoursValue() != QStringLiteral("加载中");
        }));
        QWidget *choice = driver->clickUntil(row, [&] { return WindowDriver::anywhere(option); });
        ASSERT_NE(choice, nullptr) << "the sheet offers " << option.toStdString();
        driver->click(choice);
        QWidget *confirm =
            WindowDriver::anywhere(QStringLiteral("notification-quiet-hours-confirm"));
        ASSERT_NE(confirm, nullptr);
        driver->click(confirm);
        ASSERT_TRUE(driver->waitUntil([&] {
            return !WindowDriver::anywhere(QStringLiteral("notification-quiet-hours-sheet"));
        })) << "the sheet closes";
    }

    std::pair<int, QByteArray> friendSays(const QString &text)
    {
        return control(QStringLiteral("/control/messages"),
                       QJsonObject{{"from_phone", kMaple},
                                   {"to_phone", kCompleteAccount},
                                   {"text", text}});
    }

    test::FakeNotificationServer notifications;
};

TEST_F(NotificationSettingsRoad, AllDayQuietHoursSilenceAFriendsMessageUntilSwitchedOff)
{
    QWidget *entry = reachOnTab(4, [&] { return driver->named("mine-settings-entry"); });
    ASSERT_NE(entry, nullptr) << standin->output().toStdString();
    // Under the settings pages the tab bar is covered but still counts.
    const QPointer<QWidget> messagesTab = driver->named(QStringLiteral("primary-tab-3"));
    ASSERT_NE(messagesTab, nullptr);
    driver->click(entry);
    QWidget *menuRow =
        driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("通知与推送")); });
    ASSERT_NE(menuRow, nullptr);
    QWidget *page = driver->clickUntil(
        menuRow, [&] { return WindowDriver::anywhere(QStringLiteral("notification-settings-page")); });
    ASSERT_NE(page, nullptr) << "\"通知与推送\" opens the overview";

    // A first message, before quiet hours, notifies and leaves the friend's
    // mute setting loaded: later messages are judged the moment they land.
    const int first = int(notifications.notified.size());
    const auto [warm, warmAnswer] = friendSays(QStringLiteral("晚上好"));
    ASSERT_EQ(warm, 200) << warmAnswer.toStdString();
    ASSERT_TRUE(driver->waitUntil([&] { return notifications.notified.size() > first; }, 30000))
        << "a message outside quiet hours raises a notification";

    chooseQuietHours(QStringLiteral("notification-quiet-mode-allDay"));
    ASSERT_TRUE(driver->waitUntil([&] { return quietHoursValue() == QStringLiteral("全天"); }))
        << quietHoursValue().toStdString() << "\n"
        << standin->errors().right(2000).toStdString();
    driver->snapshot(QStringLiteral("notification_settings_all_day"));

    const int before = int(notifications.notified.size());
    const QString unreadBefore = messagesTab->accessibleDescription();
    const auto [quiet, quietAnswer] = friendSays(QStringLiteral("夜里的消息"));
    ASSERT_EQ(quiet, 200) << quietAnswer.toStdString();
    // Quiet hours end only once the client holds the quiet message.
    ASSERT_TRUE(driver->waitUntil(
        [&] { return messagesTab->accessibleDescription() != unreadBefore; }, 30000))
        << "the quiet message reaches the Messages tab: "
        << unreadBefore.toStdString();

    chooseQuietHours(QStringLiteral("notification-quiet-mode-disabled"));
    ASSERT_TRUE(driver->waitUntil([&] { return quietHoursValue() == QStringLiteral("未开启"); }));
    const auto [loud, loudAnswer] = friendSays(QStringLiteral("早上好"));
    ASSERT_EQ(loud, 200) << loudAnswer.toStdString();

    // Messages arrive in order: once the second one notified, the first one
    // had its turn, and was kept quiet.
    ASSERT_TRUE(driver->waitUntil([&] { return notifications.notified.size() > before; }, 30000))
        << "the message after quiet hours ended raises a notification";
    EXPECT_FALSE(driver->waitUntil([&] { return notifications.notified.size() > before + 1; },
                                   3000))
        << "the message sent during quiet hours raised one too";
    EXPECT_EQ(notifications.notified.last().summary, QStringLiteral("Sorvane 新消息"));
    driver->snapshot(QStringLiteral("notification_settings_quiet_off"));
}

} // namespace
