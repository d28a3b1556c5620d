/*
 * Runs the notification page inside a routed window against a fake REST server and checks its
 * tiles, dialogs, toast and requests. A test queues list and read-state replies with enqueue, so a
 * reply has to be in place before the click or page opening that asks for it. Waits poll for a
 * request or for a change in the widgets, and the dialog helpers also move the screen's virtual
 * clock forward. What the page sends is then compared with the JSON body the server recorded.
 */
#include "app/api/companion/companion_providers.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/notification/notification_states.h"
#include "app/pages/notification/notification_center_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kList = QStringLiteral("/api/v1/me/notifications");
const QString kReadState = QStringLiteral("/api/v1/me/notifications/read-state");

// Overrides the companion status with a default-constructed value, so the screen needs no
// companion set up.
QCoro::Task<CompanionStatus> companionOff()
{
    co_return CompanionStatus{};
}

json notice(qint64 id, const char *title, const char *summary, bool read, const char *at,
            json extra = json::object())
{
    json item{{"id", id},           {"type", "system"}, {"title", title},
              {"summary", summary}, {"is_read", read},  {"created_at", at}};
    // Merged last, so extra wins over the defaults: {"type", "security"} replaces "system", while
    // target_type and target_id are added beside the other fields.
    item.update(extra);
    return item;
}

// The parts have to agree with each other and with the tests. Notices 14 and 13 are unread, which
// makes unread_count 2. The cursor "14" is what marking everything must send back. The dates are
// today, yesterday and a year ago, so that the time texts differ, and has_more false keeps the
// load-more button away.
json firstPage()
{
    // The screen's clock stands at 2026-12-16 15:30 local time.
    return {{"items",
             {notice(14, "新设备登录提醒",
                     "你的账号在一台新的电脑上登录，如非本人操作，请尽快修改密码。", false,
                     "2026-12-16T06:05:00Z", {{"type", "security"}}),
              notice(13, "你的帖子收到了新评论", "林间晚风 评论了你的帖子《周末城市漫步路线》。",
                     false, "2026-12-15T02:00:00Z",
                     {{"type", "comment"}, {"target_type", "post"}, {"target_id", 77}}),
              notice(12, "社区公约更新", "社区公约已更新，请留意新的发帖规范。", true,
                     "2025-12-16T02:00:00Z")}},
            {"unread_count", 2},
            {"read_through_cursor", "14"},
            {"next_cursor", nullptr},
            {"has_more", false}};
}

class NotificationScreen : public RoutedPageScreen
{
public:
    explicit NotificationScreen(const QString &location,
                                std::function<void(FakeRestServer &)> prepare)
    {
        // A standing reply set with on, unlike the queued ones, so it is there however often the
        // summary is read.
        server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
                  FakeReply::envelope({{"system_message_unread_count", 2}}));
        build({companionStatusProvider.overrideWith([](Ref) { return companionOff(); })},
              [](ProviderContainer &c) {
                  return std::vector<RouteEntry>{
                      Route{.path = QStringLiteral("/notifications"),
                            .builder =
                                [&c](const RouteState &state) {
                                    // A missing parameter becomes an empty string, which fails the
                                    // conversion just as other text that is no number does, and
                                    // the page then gets nullopt. With notification_id=99 it gets
                                    // 99.
                                    bool number = false;
                                    const qint64 id =
                                        state.queryParameter(QStringLiteral("notification_id"))
                                            .value_or(QString())
                                            .toLongLong(&number);
                                    return new NotificationCenterPage(
                                        c, number ? std::optional<qint64>(id) : std::nullopt);
                                }},
                      Route{.path = QStringLiteral("/posts/:id"),
                            .builder =
                                [](const RouteState &state) {
                                    // The label shows the URI it was opened with, so a test can
                                    // read off which post the page navigated to.
                                    auto *label = new QLabel(state.uri);
                                    label->setObjectName(QStringLiteral("post-page"));
                                    return label;
                                }},
                  };
              },
              {390, 760});
        // The lambda holds prepare by reference, and prepare ends with this constructor, so open
        // has to call it before returning.
        open(location, [&] { prepare(server); });
    }

    NotificationCenterPage *center() const { return page<NotificationCenterPage>(); }
    // Reads the accessible text from the model, since the tiles are rows of a list view and not
    // widgets that could be searched for. The center page must exist.
    QStringList tileNames() const
    {
        QStringList names;
        QAbstractItemModel *model = center()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return names;
    }
    // Each poll moves the virtual clock on by 50 ms, as waiting in real time alone would not bring
    // the dialog in. Returns null if none turns up before the wait ends, so callers check the
    // result.
    OrvatAlertDialog *dialog()
    {
        OrvatAlertDialog *found = nullptr;
        // Only the dialog's entrance is timed on the virtual clock.
        waitUntil([&] {
            advance(std::chrono::milliseconds(50));
            found = window().findChild<OrvatAlertDialog *>();
            return found != nullptr;
        });
        return found;
    }
    // The labels come in findChildren order, and the tests compare the list as a whole, so order
    // and number of buttons both count.
    static QStringList buttons(OrvatAlertDialog *dialog)
    {
        QStringList labels;
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            labels << button->text();
        return labels;
    }
    void press(OrvatAlertDialog *dialog, const QString &label)
    {
        // Gives the dialog's entrance another 300 ms of virtual time before the click.
        advance(std::chrono::milliseconds(300));
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // Reached when no label matched. It marks the test as failed but does not stop it, so the
        // caller's next waits still run.
        ADD_FAILURE() << "no button " << label.toStdString();
    }
};

TEST(NotificationCenterPage, ListsTilesWithTheirReadStateAndTimeAtBothScales)
{
    NotificationScreen screen(QStringLiteral("/notifications?tab=notifications"),
                              [](FakeRestServer &server) {
                                  server.enqueue("GET", kList, FakeReply::envelope(firstPage()));
                              });
    ASSERT_NE(screen.center(), nullptr);
    ASSERT_TRUE(screen.waitFor([&] { return screen.center()->list()->model()->rowCount() == 3; }));
    const QStringList names = screen.tileNames();
    // Stops the test here, as the checks below index up to names[2].
    ASSERT_EQ(names.size(), 3);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("新设备登录提醒，")));
    // A name joins title, summary, read state and time. The first tile's time is not checked, the
    // second must read as yesterday, and the third, a year old, carries its full date.
    EXPECT_TRUE(names[0].contains(QStringLiteral("，未读，")));
    EXPECT_TRUE(names[1].endsWith(QStringLiteral("，未读，昨天")));
    EXPECT_EQ(
        names[2],
        QStringLiteral("社区公约更新，社区公约已更新，请留意新的发帖规范。，已读，2025/12/16"));
    QPushButton *markAll = screen.center()->markAllButton();
    EXPECT_EQ(markAll->accessibleName(), QStringLiteral("一键已读"));
    EXPECT_EQ(markAll->text(), QStringLiteral("已读"));
    EXPECT_TRUE(markAll->isEnabled());
    EXPECT_FALSE(screen.center()->loadMoreButton()->isVisible());
    saveSnapshots(screen.window(), QStringLiteral("system_messages"));

    // Opening a post notice marks it read, shows it read and opens the post.
    screen.server.enqueue("PATCH", kReadState,
                          FakeReply::envelope({{"marked_count", 1}, {"unread_count", 1}}));
    // visualRect gives viewport coordinates, so the click below goes to the viewport and not to
    // the list itself.
    const QRect second =
        screen.center()->list()->visualRect(screen.center()->list()->model()->index(1, 0));
    QTest::mouseClick(screen.center()->list()->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_TRUE(screen.waitFor([&] { return screen.window().findChild<QLabel *>("post-page"); }));
    EXPECT_EQ(screen.window().findChild<QLabel *>("post-page")->text(),
              QStringLiteral("/posts/77"));
    // Opening a notice marks that one id, 13, and leaves the unread notice 14 alone.
    EXPECT_EQ(screen.server.requestsTo("PATCH", kReadState).last().jsonBody(),
              (json{{"notification_ids", {13}}}));
    // The PATCH reply holds nothing but counts and no second list reply is queued, so the page has
    // to turn the tile to read itself.
    EXPECT_TRUE(screen.tileNames()[1].endsWith(QStringLiteral("，已读，昨天")));
}

TEST(NotificationCenterPage, AnInitialNoticeAnswered404ExplainsWithOneButton)
{
    // Notice 99 is not on the first page, which holds 14, 13 and 12, so the page has to ask for it
    // by id, and that request gets the 404.
    NotificationScreen screen(
        QStringLiteral("/notifications?tab=notifications&notification_id=99"),
        [](FakeRestServer &server) {
            server.enqueue("GET", kList, FakeReply::envelope(firstPage()));
            server.enqueue("GET", kList + QStringLiteral("/99"),
                           FakeReply::envelope(nullptr, 40401, QStringLiteral("通知不存在"), 404));
        });
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.server.count("GET", kList + QStringLiteral("/99")) == 1; }));
    OrvatAlertDialog *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(screen.buttons(dialog), QStringList{QStringLiteral("我知道了")});
    const auto *title = qobject_cast<QLabel *>(dialog->titleWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("通知暂不可查看"));
    saveSnapshots(screen.window(), QStringLiteral("system_messages_unavailable"));
}

TEST(NotificationCenterPage, MarkAllAsksThenToastsTheCount)
{
    NotificationScreen screen(QStringLiteral("/notifications"), [](FakeRestServer &server) {
        server.enqueue("GET", kList, FakeReply::envelope(firstPage()));
    });
    // The button starts to work once the list has brought an unread count, so this also waits for
    // the first page.
    ASSERT_TRUE(screen.waitFor([&] { return screen.center()->markAllButton()->isEnabled(); }));
    QTest::mouseClick(screen.center()->markAllButton(), Qt::LeftButton);
    OrvatAlertDialog *dialog = screen.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(screen.buttons(dialog),
              (QStringList{QStringLiteral("取消"), QStringLiteral("确认")}));
    // Both replies are queued before the dialog is confirmed: one for the marking and one for the
    // list read that follows it.
    screen.server.enqueue("PATCH", kReadState,
                          FakeReply::envelope({{"marked_count", 2}, {"unread_count", 0}}));
    json after = firstPage();
    // Only the count changes. Items 14 and 13 still say unread, so the button's switching off
    // below cannot come from their flags in this reply.
    after["unread_count"] = 0;
    screen.server.enqueue("GET", kList, FakeReply::envelope(after));
    screen.press(dialog, QStringLiteral("确认"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kList) == 2; }));
    // The wait before this one ends when the request arrives, which may be before its reply is
    // applied, so the button needs a wait of its own.
    ASSERT_TRUE(screen.waitFor([&] { return !screen.center()->markAllButton()->isEnabled(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("已标记 2 条通知"));
    // The cursor is the first page's read_through_cursor, which bounds the marking to what that
    // page had reported.
    EXPECT_EQ(screen.server.requestsTo("PATCH", kReadState).last().jsonBody(),
              (json{{"all", true}, {"read_through_cursor", "14"}}));
}

} // namespace

namespace {

TEST(NotificationCenterPage, AFailedFirstPageOffersAReloadThatMayFindNothing)
{
    NotificationScreen screen(QStringLiteral("/notifications"), [](FakeRestServer &server) {
        server.enqueue("GET", kList,
                       FakeReply::envelope(nullptr, 50001, QStringLiteral("服务繁忙")));
    });
    // Declared outside the lambda, so that the widget found while polling can be used afterwards.
    // The wait asks for visibility too, as a state widget that exists but is hidden must not
    // count.
    NotificationErrorState *error = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        error = screen.center()->findChild<NotificationErrorState *>();
        return error && error->isVisible();
    }));
    EXPECT_EQ(error->message(), QStringLiteral("系统消息暂时加载失败"));
    EXPECT_FALSE(screen.center()->markAllButton()->isEnabled());

    // This reply leaves out the cursors and has_more, and the page must still take it as a
    // complete, empty list.
    screen.server.enqueue("GET", kList,
                          FakeReply::envelope({{"items", json::array()}, {"unread_count", 0}}));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    NotificationEmptyState *empty = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        empty = screen.center()->findChild<NotificationEmptyState *>();
        return empty && empty->isVisible();
    }));
    // The failed read and the reload make two, so the page did not retry on its own.
    EXPECT_EQ(screen.server.count("GET", kList), 2);
    EXPECT_FALSE(screen.center()->markAllButton()->isEnabled());
}

} // namespace
