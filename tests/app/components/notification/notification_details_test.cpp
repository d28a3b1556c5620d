/*
 * Notification dialogs are opened through a routed window and followed until their request tasks
 * end. The fixture puts a provider scope, a router and its view into one window, with the overlay
 * on a virtual clock and the session key under the test's control. A request ends when its dialog
 * is acknowledged, replaced by a newer request, or closed by a change of session. Tests call
 * finish() after each step, because a closing dialog stays in the widget tree until its transition
 * has ended and its deferred deletion has run.
 */
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/notification/local_notification_type_icon.h"
#include "app/components/notification/notification_details.h"
#include "app/components/notification/notification_message_text.h"
#include "app/components/notification/notification_status_label.h"
#include "app/core/platform/platform_providers.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/task_probe.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

const MessageCenterSessionKey kSignedIn{QStringLiteral("42"), 1, true,
                                        QStringLiteral("entry_home")};
// Stands behind the real session key provider through the override in the fixture, so writing to
// it looks like a change of session to the dialogs.
inline const StateProvider<MessageCenterSessionKey> testSessionKeyProvider(kSignedIn);

NotificationItem itemOf(qint64 id, QString title)
{
    NotificationItem item;
    item.id = id;
    item.title = std::move(title);
    // The id is part of the text, so that items made here differ in their summary too: id 2 gives
    // "通知正文 2".
    item.summary = QStringLiteral("通知正文 ") + QString::number(id);
    return item;
}

// A window with a router whose overlay runs on the test's clock, and the
// message centre's session key set by the test.
class NotificationDetailsTest : public test::VirtualClockTest
{
protected:
    // The scope already exists when this body runs, since its member initializer comes first. The
    // layout makes it a child of the window, and the router has the scope as parent, so destroying
    // the window frees them all.
    NotificationDetailsTest()
    {
        test::applyAppTheme();
        RouterConfig config;
        config.routes.push_back(Route{.path = QStringLiteral("/list"),
                                      .builder = [](const RouteState &) { return new QWidget; }});
        config.initialLocation = QStringLiteral("/list");
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scope);
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router, scope);
        // Has to happen before any dialog opens, so that its transitions follow advance() and not
        // real time.
        setOverlayClock(view->overlay(), &clock);
        scope->setChild(view);
        window.resize(400, 720);
        window.show();
        settle();
    }

    // value(0) gives null on an empty list, where at(0) would be out of range.
    QWidget *page() const { return router->rootNavigator()->pages().value(0); }

    // Lets the transitions end and what closed be deleted.
    void finish()
    {
        // The order matters: time moves first so that transitions end and ask for deletion, then
        // the deferred deletes are delivered, and settle() handles what follows from them.
        advance(400ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    // The dialogs on screen that are not on their way out.
    QList<NotificationDetailsDialog *> shown() const
    {
        // A dialog on its way out is still a child of the window, so findChildren alone would
        // count it. Tests that must prove a dialog is really gone use findChildren directly.
        QList<NotificationDetailsDialog *> out;
        for (NotificationDetailsDialog *dialog : window.findChildren<NotificationDetailsDialog *>())
            if (!dialog->isClosing())
                out.append(dialog);
        return out;
    }

    void setSessionKey(MessageCenterSessionKey key)
    {
        scope->container().read(testSessionKeyProvider.notifier()).setState(std::move(key));
    }

    QWidget window;
    // The shared pointer to the clock is built with the aliasing constructor from an empty owner,
    // so it points at the fixture's clock without ever deleting it. The session key override
    // watches the test provider, so each new state there reaches whoever watches the session key.
    ProviderScope *scope = new ProviderScope(std::vector<Override>{
        clockProvider.overrideWithValue(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
        messageCenterSessionKeyProvider.overrideWith(
            [](Ref &ref) { return ref.watch(testSessionKeyProvider); }),
    });
    Router *router = nullptr;
};

TEST_F(NotificationDetailsTest, OfTwoQuickRequestsOnlyTheSecondStaysOpen)
{
    test::TaskProbe<void> first(showNotificationDetails(page(), itemOf(1, "第一条")));
    // Asked for before any time has passed, so the first dialog has not finished opening when the
    // second request arrives.
    test::TaskProbe<void> second(showNotificationDetails(page(), itemOf(2, "第二条")));
    finish();

    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().front()->item().id, 2);
    EXPECT_TRUE(first.done()) << "the first request ended when its dialog gave way";
    EXPECT_FALSE(second.done());
    EXPECT_EQ(window.findChildren<NotificationDetailsDialog *>().size(), 1)
        << "nothing of the first is left once the transitions end";

    QTest::mouseClick(shown().front()->acknowledgeButton(), Qt::LeftButton);
    finish();
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(window.findChildren<NotificationDetailsDialog *>().isEmpty());

    // The window is free again: the next request opens at once.
    test::TaskProbe<void> third(showNotificationDetails(page(), itemOf(3, "第三条")));
    finish();
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().front()->item().id, 3);
}

TEST_F(NotificationDetailsTest, ARequestWhileOneIsOpenReplacesIt)
{
    test::TaskProbe<void> first(showNotificationDetails(page(), itemOf(1, "第一条")));
    finish();
    // Kept as a QPointer to show below that this very dialog was deleted, and not reused for the
    // second item.
    QPointer<NotificationDetailsDialog> open = shown().value(0);
    ASSERT_TRUE(open);

    test::TaskProbe<void> second(showNotificationDetails(page(), itemOf(2, "第二条")));
    finish();
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(first.done());
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().front()->item().id, 2);
}

TEST_F(NotificationDetailsTest, SigningOutClosesTheOpenDialog)
{
    test::TaskProbe<void> request(showNotificationDetails(page(), itemOf(1, "第一条")));
    finish();
    ASSERT_EQ(shown().size(), 1);

    // A default-built key stands for the signed-out session and differs from the starting key,
    // which is what closes the dialog.
    setSessionKey(MessageCenterSessionKey{});
    finish();
    EXPECT_TRUE(request.done());
    EXPECT_TRUE(window.findChildren<NotificationDetailsDialog *>().isEmpty());

    // The same key again (a rebuild of the provider) leaves a dialog alone.
    test::TaskProbe<void> again(showNotificationDetails(page(), itemOf(2, "第二条")));
    finish();
    setSessionKey(MessageCenterSessionKey{});
    finish();
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(NotificationDetailsTest, NothingOpensForAGoneContext)
{
    // After the delete the QPointer reads as null, so the request receives a null context. It must
    // end without opening anything, and not wait for a dialog that will never come.
    QPointer<QWidget> gone = new QWidget(page());
    delete gone.data();
    test::TaskProbe<void> request(showNotificationDetails(gone, itemOf(1, "第一条")));
    finish();
    EXPECT_TRUE(request.done());
    EXPECT_TRUE(window.findChildren<NotificationDetailsDialog *>().isEmpty());
}

TEST_F(NotificationDetailsTest, ShowsTheNotificationWholeAndReadsItToAssistiveTechnology)
{
    NotificationItem item = itemOf(7, "新设备登录提醒");
    item.type = QStringLiteral("security");
    item.eventType = QStringLiteral("security.new_device.login");
    item.summary = QStringLiteral("你的账号在新设备登录，如非本人操作请立即修改密码。");
    // The two times are set to different days so that the check of the time text can tell which
    // one was used.
    item.createdAt = QDateTime(QDate(2025, 3, 1), QTime(8, 0));
    item.occurredAt = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    test::TaskProbe<void> request(showNotificationDetails(page(), item));
    finish();
    ASSERT_EQ(shown().size(), 1);
    NotificationDetailsDialog *dialog = shown().front();

    EXPECT_EQ(dialog->titleText(), "新设备登录提醒");
    EXPECT_EQ(dialog->timeText(), "2025-03-07 09:05") << "the occurred time wins";
    EXPECT_FALSE(dialog->statusLabel()->isHidden());
    EXPECT_EQ(dialog->statusLabel()->label(), "安全提醒");
    // Looks for the closing tag right after the term, which proves that the emphasis ends there
    // and does not run on into "操作".
    EXPECT_TRUE(dialog->messageText()->text().contains("非本人</span>"));
    EXPECT_TRUE(dialog->messageText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto *icon = dialog->findChild<LocalNotificationTypeIcon *>();
    ASSERT_NE(icon, nullptr);
    // The visual for the plain type "security" has a grey-blue foreground; the event's status
    // replaces it with amber.
    EXPECT_EQ(icon->visual().foreground.rgba(), 0xFFD97706u) << "amber, the status colour";
    EXPECT_EQ(icon->side(), 22);

    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(icon);
    ASSERT_NE(node, nullptr);
    // The icon is named after the kind of notification and the pill after its status, so a screen
    // reader gets two different texts, "安全通知" and "安全提醒".
    EXPECT_EQ(node->text(QAccessible::Name), "安全通知");
    QAccessibleInterface *pill = QAccessible::queryAccessibleInterface(dialog->statusLabel());
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->text(QAccessible::Name), "安全提醒");
    QAccessibleInterface *button =
        QAccessible::queryAccessibleInterface(dialog->acknowledgeButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), "我知道了");
    test::saveSnapshots(window, QStringLiteral("notification_details_dialog"));

    // Goes through the accessibility interface and not through a mouse event, so it covers the
    // path that assistive technology takes.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    finish();
    EXPECT_TRUE(request.done()) << "the accessible press closes it as a click does";
}

TEST(NotificationDetailsTime, FallsBackToTheCreatedTimeAndIsEmptyWithoutEither)
{
    // Both times start out invalid, which must give an empty text and not a formatted null date.
    // Each later step adds one time: the created time is used while it is alone, and the occurred
    // time replaces it once set. Hours and minutes are padded, so 0:01 reads "00:01".
    NotificationItem item;
    EXPECT_EQ(NotificationDetailsDialog::timeTextOf(item), "");
    item.createdAt = QDateTime(QDate(2024, 12, 31), QTime(23, 59));
    EXPECT_EQ(NotificationDetailsDialog::timeTextOf(item), "2024-12-31 23:59");
    item.occurredAt = QDateTime(QDate(2025, 1, 2), QTime(0, 1));
    EXPECT_EQ(NotificationDetailsDialog::timeTextOf(item), "2025-01-02 00:01");
}

} // namespace
} // namespace orvat
