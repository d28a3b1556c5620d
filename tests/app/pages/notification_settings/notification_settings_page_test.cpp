// The notification pages in a window over a loopback service: what the
// overview and the category pages show from the holders, the quiet-hours
// sheet and its guards, the failure toasts, the load-failure notice and its
// retry, and pictures of the pages at scale 1 and 2.
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/pickers/orvat_time_picker.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/components/notification_settings/notification_help_section.h"
#include "app/components/notification_settings/notification_retry_notice.h"
#include "app/components/notification_settings/quiet_hours_row.h"
#include "app/components/notification_settings/quiet_hours_sheet.h"
#include "app/pages/notification_settings/notification_settings_help_page.h"
#include "app/pages/notification_settings/notification_settings_page.h"
#include "app/session/session_store.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_controller.h"
#include "framework/routing/navigator_stack.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kPreferences = QStringLiteral("/api/v1/me/notification-preferences");
const QString kPush = QStringLiteral("/api/v1/me/push-preferences");
// Used for both the initial records and the PUT handlers, so a key added here gets both.
const QStringList kKeys{"interaction_comment", "interaction_new_follower", "community_update",
                        "moderation_result",   "activity_reminder",        "interaction_like"};

// A sync hook the test decides: it fails while `failing` holds.
class ScriptedSync : public PushQuietHoursSync
{
public:
    // Read at each call, so a test can switch it while the screen is running, as the pending-sync
    // test does before and after its retry.
    bool failing = false;
    int calls = 0;
    QCoro::Task<> syncIfConnected() override
    {
        ++calls;
        // Thrown inside a coroutine, the exception reaches whoever awaits the task, not the
        // expression that called the method.
        if (failing)
            throw std::runtime_error("im offline");
        co_return;
    }
};

// The service's records, kept apart from the screen so that its handlers can
// outlive the screen's other members.
struct World
{
    // Must start as an array: the constructor appends to it and the GET handler sends it as it
    // stands.
    json preferences = json::array();
    json push;
    // The next write to a path fails with this envelope code and message.
    QHash<QString, std::pair<qint64, QString>> failNext;

    // The starting state is everything switched on, each record at version 1 and quiet hours
    // disabled. Tests edit this through ScreenOptions::world instead of building records of their
    // own.
    World()
    {
        for (const QString &key : kKeys)
            preferences.push_back(
                {{"key", key.toStdString()}, {"enabled", true}, {"version", 1}, {"available", true}});
        // No quiet_start_minute or quiet_end_minute is given, so the sheet has to fall back on its
        // own 23:00 and 08:00.
        push = {{"quiet_mode", "disabled"},
                {"timezone", "Asia/Shanghai"},
                {"version", 1},
                {"group_message_notifications_enabled", true},
                {"friend_request_notifications_enabled", true},
                {"group_affairs_notifications_enabled", true},
                {"announcement_activity_push_enabled", true},
                {"account_security_push_enabled", true}};
    }

    // Points into the array, so the result is valid until entries are added or removed. An unknown
    // key gives null.
    json *entry(const QString &key)
    {
        for (json &p : preferences) {
            if (p["key"] == key.toStdString())
                return &p;
        }
        return nullptr;
    }
};

// Filled with designated initializers, which must follow the order of declaration: signedIn,
// world, location, size. The struct also has to stay an aggregate, so it cannot be given a
// constructor.
struct ScreenOptions
{
    bool signedIn = true;
    std::function<void(World &)> world;
    QString location = QStringLiteral("/mine/notifications");
    QSize size{390, 760};
};

class NotificationScreen : public RoutedPageScreen
{
public:
    // The order of the steps matters. The records are edited first, then the handlers are
    // registered, and the page is opened last, so its first reads already see the edited records.
    // The world and sync members are declared further down but are initialized before this body
    // runs.
    explicit NotificationScreen(ScreenOptions options = {})
    {
        if (options.world)
            options.world(*world);
        answer();
        // Puts the scripted hook in place of the real one for the whole container. The cast gives
        // the override a pointer to the interface type instead of the scripted class.
        build({pushQuietHoursSyncProvider.overrideWithValue(
                  std::static_pointer_cast<PushQuietHoursSync>(sync))},
              [](ProviderContainer &) {
                  std::vector<RouteEntry> routes;
                  // Works in two steps: given a category it returns a route builder. The category
                  // is captured by value because the builder runs later, when the loop variable
                  // below is gone.
                  const auto page = [](std::optional<NotificationSettingsCategory> category) {
                      return [category](const RouteState &) {
                          return new NotificationSettingsPage(category);
                      };
                  };
                  // No category means the overview page.
                  routes.push_back(Route{.path = QStringLiteral("/mine/notifications"),
                                         .builder = page(std::nullopt)});
                  for (NotificationSettingsCategory category : notificationSettingsCategories())
                      routes.push_back(Route{.path = notificationSettingsCategoryRoute(category),
                                             .builder = page(category)});
                  routes.push_back(Route{.path = QStringLiteral("/mine/notifications/help"),
                                         .builder = [](const RouteState &) {
                                             return new NotificationSettingsHelpPage;
                                         }});
                  return routes;
              },
              options.size);
        // Copied into a local so that the lambda holds a plain value and not a reference to the
        // options parameter.
        const bool signedIn = options.signedIn;
        open(options.location, [this, signedIn] {
            // Signing out goes through the session store inside the callback given to open(). It
            // must happen before the page's holders load, as the signed-out test expects no
            // request at all.
            if (!signedIn)
                container().read(sessionStoreProvider.notifier()).clear();
        });
        advance(400ms);
    }

    using RoutedPageScreen::open;

    std::shared_ptr<World> world = std::make_shared<World>();
    // Shared with the provider override, so changing `failing` here affects the very object the
    // controller uses.
    std::shared_ptr<ScriptedSync> sync = std::make_shared<ScriptedSync>();

    // The navigator's top widget may be the page itself or something that contains it. The result
    // is null when neither holds, as on the help page, so loaded() cannot succeed there.
    NotificationSettingsPage *topPage()
    {
        QWidget *top = router().rootNavigator()->topPage();
        if (auto *page = qobject_cast<NotificationSettingsPage *>(top))
            return page;
        return top ? top->findChild<NotificationSettingsPage *>() : nullptr;
    }
    // Waits until the page no longer shows anything loading.
    bool loaded()
    {
        // Polls the page afresh on each pass, since the top page can change while waiting. A
        // failed load counts as loaded: the text looked for is "加载中", and "加载失败" passes.
        return waitFor([this] {
            NotificationSettingsPage *page = topPage();
            if (!page)
                return false;
            // Rows the current page does not have come back null and are skipped, which lets the
            // same check serve the overview and the category pages.
            for (NotificationSettingsCategory c : notificationSettingsCategories()) {
                MineSettingRow *row = page->categoryRow(c);
                if (row && row->value() == QStringLiteral("加载中"))
                    return false;
            }
            QuietHoursRow *quiet = page->quietHoursRow();
            if (quiet && quiet->valueText() == QStringLiteral("加载中"))
                return false;
            // These four switches are the ones looked at. A test that taps another one, such as
            // the sound switch, has to wait on that row's own saving().
            for (NotificationSwitch which :
                 {NotificationSwitch::like, NotificationSwitch::comment,
                  NotificationSwitch::groupMessage, NotificationSwitch::activityReminder}) {
                MineSettingSwitchRow *row = page->switchRow(which);
                if (row && row->saving())
                    return false;
            }
            return true;
        });
    }
    // The open sheet and picker; one that is closing (its widget not yet
    // deleted) does not count.
    QuietHoursSheet *sheet()
    {
        // findChildren() also returns sheets that are on their way out, so the first one not
        // closing is taken. The pointer is good until that sheet is deleted.
        for (QuietHoursSheet *sheet : window().findChildren<QuietHoursSheet *>()) {
            if (!closing(sheet))
                return sheet;
        }
        return nullptr;
    }
    OrvatTimePickerDialog *picker()
    {
        for (OrvatTimePickerDialog *picker : window().findChildren<OrvatTimePickerDialog *>()) {
            if (!closing(picker))
                return picker;
        }
        return nullptr;
    }
    // Walks up from the widget, itself included, to the nearest overlay surface and asks that one.
    // A widget under no surface counts as closing, so sheet() and picker() do not report it as
    // open.
    static bool closing(QWidget *widget)
    {
        for (QWidget *w = widget; w; w = w->parentWidget()) {
            if (auto *surface = qobject_cast<OrvatOverlaySurface *>(w))
                return surface->isClosing();
        }
        return true;
    }
    // Counts requests received, including those answered with a failure.
    int gets(const QString &path) { return server.count("GET", path); }
    int puts(const QString &path) { return server.count("PUT", path); }

private:
    // Registers the service's answers. The handlers share the records instead of copying them, so
    // a change a test makes after the page has opened shows in the next reply.
    void answer()
    {
        // The handlers capture this shared pointer and not `this`, so the records live as long as
        // any handler does.
        const std::shared_ptr<World> w = world;
        server.on("GET", kPreferences, [w](const RecordedRequest &) {
            return FakeReply::envelope({{"preferences", w->preferences}});
        });
        server.on("GET", kPush, [w](const RecordedRequest &) {
            // Reads and writes of the push record use the same path, so a failing read has its own
            // key, "GET push", and kPush means a failing write. take() removes the entry, so one
            // read fails and a retry succeeds.
            if (w->failNext.contains(QStringLiteral("GET push"))) {
                const auto [code, message] = w->failNext.take(QStringLiteral("GET push"));
                return FakeReply::envelope(nullptr, code, message, 500);
            }
            return FakeReply::envelope(w->push);
        });
        server.on("PUT", kPush, [w](const RecordedRequest &request) {
            // Checked before anything is changed, so a refused write leaves the records and their
            // version as they were.
            if (w->failNext.contains(kPush)) {
                const auto [code, message] = w->failNext.take(kPush);
                return FakeReply::envelope(nullptr, code, message, 400);
            }
            const json body = request.jsonBody();
            // Written as "HH:MM" texts, read back as minutes of the day.
            const auto minute = [](const json &text) {
                // "07:30" becomes 7 * 60 + 30 = 450. A text that is not a time gives an invalid
                // QTime, whose hour and minute are both -1, so the result is -61.
                const QTime time = QTime::fromString(
                    QString::fromStdString(text.get<std::string>()), QStringLiteral("HH:mm"));
                return time.hour() * 60 + time.minute();
            };
            // Both minutes are dropped first and come back if the body sends them. Switching quiet
            // hours off therefore leaves no old period in the record.
            w->push.erase("quiet_start_minute");
            w->push.erase("quiet_end_minute");
            // The two times change both name and form; other fields are stored just as they were
            // sent, even ones the record did not have before.
            for (auto it = body.begin(); it != body.end(); ++it) {
                if (it.key() == "quiet_start")
                    w->push["quiet_start_minute"] = minute(it.value());
                else if (it.key() == "quiet_end")
                    w->push["quiet_end_minute"] = minute(it.value());
                else
                    w->push[it.key()] = it.value();
            }
            // Raised after the copy, so a version sent in the body is counted up as well: a sent 1
            // is stored as 2.
            w->push["version"] = w->push["version"].get<int>() + 1;
            return FakeReply::envelope(w->push);
        });
        // Each key has its own address and handler. key and path are captured by value because the
        // handlers outlive the loop.
        for (const QString &key : kKeys) {
            const QString path = kPreferences + QLatin1Char('/') + key;
            server.on("PUT", path, [w, key, path](const RecordedRequest &request) {
                if (w->failNext.contains(path)) {
                    const auto [code, message] = w->failNext.take(path);
                    return FakeReply::envelope(nullptr, code, message, 400);
                }
                // Not null as long as the key from kKeys still has its record. A body without
                // "enabled" counts as switching off, and the reply is this one entry, not the
                // whole list.
                json *p = w->entry(key);
                (*p)["enabled"] = request.jsonBody().value("enabled", false);
                (*p)["version"] = (*p)["version"].get<int>() + 1;
                return FakeReply::envelope(*p);
            });
        }
    }
};

// A null widget is reported as a failure instead of crashing in rect(). ASSERT_NE needs a function
// returning void and leaves this helper alone, so the calling test goes on.
void tap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A missing page or row gives the text "<no row>", so the comparison in the test fails with a
// readable message instead of a crash.
QString summary(NotificationSettingsPage *page, NotificationSettingsCategory category)
{
    MineSettingRow *row = page ? page->categoryRow(category) : nullptr;
    return row ? row->value() : QStringLiteral("<no row>");
}

// The back key as the user presses it: to the focused widget, else the window.
void escape(NotificationScreen &screen)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : &screen.window(), Qt::Key_Escape);
    // Gives the overlay that took the key time to close, so that a second press reaches what lies
    // beneath it.
    screen.advance(400ms);
}

// False also when the widget has no accessible interface, so a true result proves both that it has
// one and that it is checked.
bool accessibleChecked(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface && iface->state().checked;
}

TEST(NotificationSettingsOverview, ShowsTheSoundSwitchQuietHoursAndThreeCategorySummaries)
{
    NotificationScreen screen;
    ASSERT_TRUE(screen.loaded());
    NotificationSettingsPage *page = screen.topPage();
    ASSERT_NE(page, nullptr);
    // The sound switch sits on the overview itself, not on a category page.
    MineSettingSwitchRow *sound = page->switchRow(NotificationSwitch::messageSound);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->objectName(), QStringLiteral("notification-message-sound-switch"));
    EXPECT_TRUE(sound->value());
    EXPECT_TRUE(sound->isEnabled());
    EXPECT_TRUE(accessibleChecked(sound));
    QuietHoursRow *quiet = page->quietHoursRow();
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->valueText(), QStringLiteral("未开启"));
    QWidget *value = quiet->findChild<QWidget *>(QStringLiteral("notification-quiet-hours-value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->toolTip(), QStringLiteral("未开启"));
    EXPECT_TRUE(quiet->isTappable());
    for (NotificationSettingsCategory category : notificationSettingsCategories()) {
        SCOPED_TRACE(notificationSettingsCategoryName(category).toStdString());
        MineSettingRow *row = page->categoryRow(category);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->objectName(),
                  QStringLiteral("notification-category-") + notificationSettingsCategoryName(category));
        EXPECT_EQ(row->value(), QStringLiteral("全部开启"));
        EXPECT_TRUE(row->showsChevron());
    }
    EXPECT_FALSE(page->failureNotice()->isVisible());
    EXPECT_FALSE(page->syncNotice()->isVisible());
    // shownValue() depends on the width the row was laid out with, so the layout must settle
    // before it is compared with the full text.
    screen.settle();
    EXPECT_EQ(page->categoryRow(NotificationSettingsCategory::chat)->shownValue(),
              QStringLiteral("全部开启"))
        << "the summary is not cut";
    saveSnapshots(screen.window(), QStringLiteral("notification_settings_overview"));

    // The sound switch is kept on this device: a tap changes it without a request.
    const int requests = int(screen.server.requests().size());
    // The change is waited for first and the requests are counted after, so a request caused by
    // the tap would be seen.
    tap(sound);
    ASSERT_TRUE(screen.waitFor([&] { return !sound->value() && !sound->saving(); }));
    EXPECT_EQ(screen.server.requests().size(), requests);
    // The sound switch has no part in the chat summary: it still says everything is on.
    EXPECT_EQ(page->categoryRow(NotificationSettingsCategory::chat)->value(),
              QStringLiteral("全部开启"));
}

TEST(NotificationSettingsOverview, CategoryAndHelpRowsOpenTheirPages)
{
    NotificationScreen screen;
    ASSERT_TRUE(screen.loaded());
    // Kept for the whole test: the overview stays on the stack under the category page, so its
    // rows can be tapped again once that page has closed.
    NotificationSettingsPage *overview = screen.topPage();
    tap(overview->categoryRow(NotificationSettingsCategory::interaction));
    screen.advance(400ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/notifications/interaction"));
    NotificationSettingsPage *page = screen.topPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->category(), NotificationSettingsCategory::interaction);
    // Goes back through the page's own scaffold, and the wait that follows lets it leave before
    // the help row is tapped.
    page->scaffold()->closePage();
    screen.advance(600ms);
    tap(overview->helpRow());
    screen.advance(400ms);
    EXPECT_EQ(screen.router().location(), QStringLiteral("/mine/notifications/help"));
}

TEST(NotificationSettingsOverview, SignedOutEverySummaryAsksToSignInAndTheSoundSwitchIsInert)
{
    NotificationScreen screen({.signedIn = false});
    NotificationSettingsPage *page = screen.topPage();
    ASSERT_NE(page, nullptr);
    // Signed out, the quiet-hours row ends on "加载失败" without asking the service, as the request
    // count at the end of the test confirms.
    ASSERT_TRUE(screen.waitFor([&] {
        return page->quietHoursRow()->valueText() == QStringLiteral("加载失败");
    }));
    screen.settle();
    for (NotificationSettingsCategory category : notificationSettingsCategories())
        EXPECT_EQ(summary(page, category), QStringLiteral("登录后设置"));
    MineSettingSwitchRow *sound = page->switchRow(NotificationSwitch::messageSound);
    EXPECT_FALSE(sound->isEnabled());
    // Compared with its earlier value rather than a fixed one, so the test does not depend on
    // which value a disabled switch shows.
    const bool before = sound->value();
    tap(sound);
    screen.settle();
    EXPECT_EQ(sound->value(), before);
    EXPECT_FALSE(page->quietHoursRow()->isTappable());
    EXPECT_FALSE(page->failureNotice()->isVisible()) << "a retry cannot help while signed out";
    EXPECT_EQ(screen.server.requests().size(), 0);
}

TEST(NotificationSettingsChat, MissingSocialFlagsDisableBothSocialSwitches)
{
    // One of the two social flags is removed while group_affairs stays. Both switches must still
    // be disabled, because the page treats the pair as one.
    NotificationScreen screen({.world = [](World &w) {
        w.push.erase("friend_request_notifications_enabled");
    }});
    ASSERT_TRUE(screen.loaded());
    EXPECT_EQ(summary(screen.topPage(), NotificationSettingsCategory::chat),
              QStringLiteral("部分不可用"));
    screen.open(QStringLiteral("/mine/notifications/chat"), {});
    screen.advance(400ms);
    ASSERT_TRUE(screen.loaded());
    NotificationSettingsPage *chat = screen.topPage();
    ASSERT_EQ(chat->category(), NotificationSettingsCategory::chat);
    // Group messages have a flag of their own, so the missing social flag does not touch this
    // switch. That is why the summary says partly unavailable.
    EXPECT_TRUE(chat->switchRow(NotificationSwitch::groupMessage)->isEnabled());
    for (NotificationSwitch which : {NotificationSwitch::friendRequest, NotificationSwitch::groupAffairs}) {
        MineSettingSwitchRow *row = chat->switchRow(which);
        EXPECT_FALSE(row->isEnabled()) << row->title().toStdString();
        tap(row);
    }
    screen.settle();
    // The rows were tapped although disabled, so this shows that a disabled switch does not write.
    EXPECT_EQ(screen.puts(kPush), 0);
}

TEST(NotificationSettingsChat, APushSwitchWritesAndItsServiceFailureToasts)
{
    NotificationScreen screen({.location = QStringLiteral("/mine/notifications/chat")});
    ASSERT_TRUE(screen.loaded());
    NotificationSettingsPage *chat = screen.topPage();
    MineSettingSwitchRow *group = chat->switchRow(NotificationSwitch::groupMessage);
    tap(group);
    // Both conditions are needed. saving() may be false before the write begins, and the request
    // is counted before the page has dealt with its reply.
    ASSERT_TRUE(screen.waitFor([&] { return screen.puts(kPush) == 1 && !group->saving(); }));
    EXPECT_FALSE(group->value());
    EXPECT_EQ(screen.world->push["group_message_notifications_enabled"], false);
    saveSnapshots(screen.window(), QStringLiteral("notification_settings_chat"));

    MineSettingSwitchRow *friends = chat->switchRow(NotificationSwitch::friendRequest);
    // Inserted after the first write has gone through, so the failure meets the second switch and
    // not the first.
    screen.world->failNext.insert(kPush, {40001, QStringLiteral("推送设置暂不可修改")});
    tap(friends);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.toast().isEmpty(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("推送设置暂不可修改"));
    EXPECT_TRUE(friends->value()) << "a failed write shows the confirmed value again";
}

TEST(NotificationSettingsInteraction, APerKeyServiceFailureToastsItsMessage)
{
    NotificationScreen screen({.location = QStringLiteral("/mine/notifications/interaction")});
    ASSERT_TRUE(screen.loaded());
    NotificationSettingsPage *page = screen.topPage();
    MineSettingSwitchRow *comment = page->switchRow(NotificationSwitch::comment);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->title(), QStringLiteral("评论通知"));
    // The failure is keyed by the full path of one preference, so writes to the other keys still
    // succeed.
    screen.world->failNext.insert(kPreferences + QStringLiteral("/interaction_comment"),
                                  {40001, QStringLiteral("评论通知暂不可修改")});
    tap(comment);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.toast().isEmpty(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("评论通知暂不可修改"));
    // The toast does not prove that the row has finished, so the confirmed value is read after
    // saving() ends.
    ASSERT_TRUE(screen.waitFor([&] { return !comment->saving(); }));
    EXPECT_TRUE(comment->value());

    // With the scripted failure used up, another key on the same page writes normally, so one
    // failed key does not block the rest.
    MineSettingSwitchRow *like = page->switchRow(NotificationSwitch::like);
    tap(like);
    ASSERT_TRUE(screen.waitFor([&] { return !like->saving() && !like->value(); }));
    EXPECT_EQ((*screen.world->entry(QStringLiteral("interaction_like")))["enabled"], false);
}

TEST(NotificationSettingsLoadFailure, RetryReloadsOnlyTheHolderThatFailed)
{
    // Set before the page opens, so it meets the first read of the push record. The preferences
    // load normally.
    NotificationScreen screen({.world = [](World &w) {
        w.failNext.insert(QStringLiteral("GET push"), {50000, QStringLiteral("服务繁忙")});
    }});
    NotificationSettingsPage *page = screen.topPage();
    ASSERT_TRUE(screen.waitFor([&] { return page->failureNotice()->isVisible(); }));
    ASSERT_TRUE(screen.loaded());
    // The quiet-hours row and the chat summary both rest on the push record and fail together. The
    // interaction summary comes from the preferences and is unaffected.
    EXPECT_EQ(page->quietHoursRow()->valueText(), QStringLiteral("加载失败"));
    EXPECT_EQ(summary(page, NotificationSettingsCategory::chat), QStringLiteral("加载失败"));
    EXPECT_EQ(summary(page, NotificationSettingsCategory::interaction), QStringLiteral("全部开启"));
    EXPECT_EQ(page->failureNotice()->message(), QStringLiteral("部分通知设置加载失败，请重试。"));
    // Both counts are taken before the retry, so the checks below measure what the retry itself
    // asked for: one push read and no preference read.
    const int preferenceReads = screen.gets(kPreferences);
    const int pushReads = screen.gets(kPush);
    tap(page->failureNotice()->retryButton());
    ASSERT_TRUE(screen.waitFor([&] { return !page->failureNotice()->isVisible(); }));
    // A hidden notice does not prove that the reload has finished, so the rows are waited for as
    // well.
    ASSERT_TRUE(screen.loaded());
    EXPECT_EQ(screen.gets(kPush), pushReads + 1);
    EXPECT_EQ(screen.gets(kPreferences), preferenceReads);
    EXPECT_EQ(page->quietHoursRow()->valueText(), QStringLiteral("未开启"));
    EXPECT_EQ(summary(page, NotificationSettingsCategory::chat), QStringLiteral("全部开启"));
}

TEST(NotificationSettingsLoadFailure, TheInteractionPageIgnoresAFailedPushHolder)
{
    NotificationScreen screen({.world =
                                   [](World &w) {
                                       w.failNext.insert(QStringLiteral("GET push"),
                                                         {50000, QStringLiteral("服务繁忙")});
                                   },
                               .location = QStringLiteral("/mine/notifications/interaction")});
    ASSERT_TRUE(screen.loaded());
    // Makes sure the failing read was really asked for. Without it, the missing notice could just
    // mean that nothing had failed yet.
    ASSERT_TRUE(screen.waitFor([&] { return screen.gets(kPush) >= 1; }));
    screen.settle();
    EXPECT_FALSE(screen.topPage()->failureNotice()->isVisible());
}

// The quiet-hours sheet.

class QuietHoursSheetTest : public ::testing::Test
{
protected:
    // Waits for the load first, because the row cannot be relied on to open the sheet while its
    // value is still loading.
    void openSheet(NotificationScreen &screen)
    {
        ASSERT_TRUE(screen.loaded());
        tap(screen.topPage()->quietHoursRow());
        screen.advance(400ms);
        ASSERT_NE(screen.sheet(), nullptr);
    }
};

TEST_F(QuietHoursSheetTest, QuietHoursOffOpensOnAllDayWithoutTheOffOption)
{
    NotificationScreen screen;
    openSheet(screen);
    QuietHoursSheet *sheet = screen.sheet();
    // With quiet hours off the sheet starts on all day, so confirming straight away switches quiet
    // hours on.
    EXPECT_EQ(sheet->mode(), PushQuietMode::allDay);
    EXPECT_TRUE(accessibleChecked(sheet->option(PushQuietMode::allDay)));
    // Null means that the option was not built: there is nothing to switch off.
    EXPECT_EQ(sheet->option(PushQuietMode::disabled), nullptr);
    EXPECT_FALSE(sheet->startButton()->isVisible());
    // The record holds no times, so these are the sheet's defaults: 1380 and 480 minutes after
    // midnight.
    EXPECT_EQ(sheet->startMinute(), 23 * 60);
    EXPECT_EQ(sheet->endMinute(), 8 * 60);
}

TEST_F(QuietHoursSheetTest, ACustomPeriodIsSavedThroughThePickerAndShownOnTheRow)
{
    NotificationScreen screen;
    openSheet(screen);
    QuietHoursSheet *sheet = screen.sheet();
    // Choosing the scheduled mode is what brings up the two time buttons.
    tap(sheet->option(PushQuietMode::scheduled));
    screen.settle();
    ASSERT_TRUE(sheet->startButton()->isVisible());
    EXPECT_EQ(sheet->startButton()->text(), QStringLiteral("开始 23:00"));
    EXPECT_EQ(sheet->endButton()->text(), QStringLiteral("结束 08:00"));

    tap(sheet->endButton());
    screen.advance(400ms);
    OrvatTimePickerDialog *picker = screen.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("选择结束时间"));
    // The picker opens on the time of the button that was tapped, here the default end of 08:00.
    EXPECT_EQ(picker->selectedTime(), QTime(8, 0));
    // A second picker is not opened over the first.
    tap(sheet->startButton());
    screen.advance(400ms);
    // picker() stops at the first open dialog, so they are counted here by hand. Those that are
    // closing are left out.
    int open = 0;
    for (OrvatTimePickerDialog *dialog : screen.window().findChildren<OrvatTimePickerDialog *>())
        open += NotificationScreen::closing(dialog) ? 0 : 1;
    EXPECT_EQ(open, 1);
    saveSnapshots(screen.window(), QStringLiteral("notification_quiet_hours_sheet_picker"));
    picker->setSelectedTime(QTime(7, 30));
    tap(picker->confirmButton());
    screen.advance(400ms);
    // Confirming the picker changes the sheet alone: 7 * 60 + 30 = 450. Nothing is sent until the
    // sheet is confirmed too.
    EXPECT_EQ(sheet->endMinute(), 7 * 60 + 30);
    EXPECT_EQ(sheet->endButton()->text(), QStringLiteral("结束 07:30"));
    saveSnapshots(screen.window(), QStringLiteral("notification_quiet_hours_sheet"));

    tap(sheet->confirmButton());
    screen.advance(400ms);
    ASSERT_TRUE(screen.waitFor([&] { return screen.toast() == QStringLiteral("免打扰时段已保存"); }));
    // The times go out as texts, and the untouched start is sent along with the changed end.
    const json body = screen.server.requestsTo("PUT", kPush).last().jsonBody();
    EXPECT_EQ(body["quiet_mode"], "scheduled");
    EXPECT_EQ(body["quiet_start"], "23:00");
    EXPECT_EQ(body["quiet_end"], "07:30");
    NotificationSettingsPage *page = screen.topPage();
    // The row is built from the service's reply, where the two texts have come back as minutes
    // 1380 and 450.
    EXPECT_TRUE(screen.waitFor([&] {
        return page->quietHoursRow()->valueText() == QStringLiteral("每天 23:00–07:30");
    })) << page->quietHoursRow()->valueText().toStdString();
    EXPECT_EQ(screen.sheet(), nullptr);
}

TEST_F(QuietHoursSheetTest, ConfirmWhileThePickerIsOpenDoesNothing)
{
    NotificationScreen screen;
    openSheet(screen);
    QuietHoursSheet *sheet = screen.sheet();
    sheet->selectMode(PushQuietMode::scheduled);
    tap(sheet->startButton());
    screen.advance(400ms);
    ASSERT_NE(screen.picker(), nullptr);
    // Called directly, since the guard has to hold inside confirm() itself and not just because
    // the picker covers the button.
    sheet->confirm();
    screen.advance(400ms);
    EXPECT_NE(screen.sheet(), nullptr);
    EXPECT_EQ(screen.puts(kPush), 0);
    // Esc goes to the picker first, then cancels the sheet.
    escape(screen);
    EXPECT_EQ(screen.picker(), nullptr);
    // The first key closed the picker and left the sheet, so it did not act on both at once.
    ASSERT_NE(screen.sheet(), nullptr);
    escape(screen);
    EXPECT_EQ(screen.sheet(), nullptr);
    screen.settle();
    // Cancelling must neither write nor report anything, which the empty toast below confirms.
    EXPECT_EQ(screen.puts(kPush), 0);
    EXPECT_TRUE(screen.toast().isEmpty());
}

TEST_F(QuietHoursSheetTest, EqualStartAndEndKeepTheSheetOpenWithAToast)
{
    // The record itself already holds an empty period, 1380 to 1380, so the check on equal times
    // is reached without using the picker.
    NotificationScreen screen({.world = [](World &w) {
        w.push["quiet_mode"] = "scheduled";
        w.push["quiet_start_minute"] = 23 * 60;
        w.push["quiet_end_minute"] = 23 * 60;
    }});
    openSheet(screen);
    QuietHoursSheet *sheet = screen.sheet();
    EXPECT_EQ(sheet->mode(), PushQuietMode::scheduled);
    ASSERT_NE(sheet->option(PushQuietMode::disabled), nullptr) << "quiet hours are on";
    tap(sheet->confirmButton());
    screen.advance(100ms);
    EXPECT_EQ(screen.toast(), QStringLiteral("开始时间不能等于结束时间；全天请直接选择“全天”"));
    // The same pointer, so the sheet stayed open and was not closed and built again.
    EXPECT_EQ(screen.sheet(), sheet);
    EXPECT_EQ(screen.puts(kPush), 0);

    // Switching quiet hours off sends neither time.
    tap(sheet->option(PushQuietMode::disabled));
    // The times are still equal here. The check applies to the scheduled mode, so switching off
    // goes through.
    tap(sheet->confirmButton());
    screen.advance(400ms);
    ASSERT_TRUE(screen.waitFor([&] { return screen.puts(kPush) == 1; }));
    const json body = screen.server.requestsTo("PUT", kPush).last().jsonBody();
    EXPECT_EQ(body["quiet_mode"], "disabled");
    EXPECT_FALSE(body.contains("quiet_start"));
    EXPECT_FALSE(body.contains("quiet_end"));
    // The request is counted before its reply is handled, so the row's text has to be waited for
    // separately.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.topPage()->quietHoursRow()->valueText() == QStringLiteral("未开启");
    }));
}

TEST_F(QuietHoursSheetTest, AFailedSaveToastsAndAPendingSyncShowsUntilRetried)
{
    NotificationScreen screen;
    openSheet(screen);
    screen.world->failNext.insert(kPush, {40001, QStringLiteral("免打扰设置暂不可修改")});
    // Confirms the sheet's default, all day, which the scripted failure refuses.
    tap(screen.sheet()->confirmButton());
    screen.advance(400ms);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.toast().isEmpty(); }));
    // The sheet reports a failed save in its own words, unlike the switches, whose toasts repeat
    // the service's message.
    EXPECT_EQ(screen.toast(), QStringLiteral("保存失败，请稍后重试"));
    NotificationSettingsPage *page = screen.topPage();
    ASSERT_TRUE(screen.loaded());
    // The row still shows the confirmed state, not the choice that failed to save.
    EXPECT_EQ(page->quietHoursRow()->valueText(), QStringLiteral("未开启"));

    // From here the write succeeds and the step after it fails, so saved and synced come apart.
    screen.sync->failing = true;
    screen.advance(3500ms);
    tap(page->quietHoursRow());
    screen.advance(400ms);
    ASSERT_NE(screen.sheet(), nullptr);
    tap(screen.sheet()->confirmButton());
    screen.advance(400ms);
    ASSERT_TRUE(screen.waitFor([&] { return page->syncNotice()->isVisible(); }));
    // The saved value is shown although the sync failed: the failure does not undo the write. The
    // chat summary says instead that the sync is pending.
    EXPECT_EQ(page->quietHoursRow()->valueText(), QStringLiteral("全天"));
    EXPECT_EQ(summary(page, NotificationSettingsCategory::chat), QStringLiteral("待同步"));
    EXPECT_EQ(page->syncNotice()->message(), QStringLiteral("设置已保存，消息提醒尚未同步"));

    // Must be cleared before the retry is tapped, as the hook looks at the flag when it is called.
    screen.sync->failing = false;
    tap(page->syncNotice()->retryButton());
    ASSERT_TRUE(screen.waitFor([&] { return !page->syncNotice()->isVisible(); }));
    EXPECT_EQ(summary(page, NotificationSettingsCategory::chat), QStringLiteral("全部开启"));
}

// The help page.

TEST(NotificationSettingsHelpPage, ShowsItsThreeTopicsInOrder)
{
    NotificationScreen screen({.location = QStringLiteral("/mine/notifications/help")});
    screen.settle();
    auto *help = screen.page<NotificationSettingsHelpPage>();
    ASSERT_NE(help, nullptr);
    const QList<NotificationHelpSection *> sections = help->sections();
    // Has to stop the test when it fails, because the lines below index the list directly.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0]->title(), QStringLiteral("应用内提示音"));
    EXPECT_EQ(sections[1]->title(), QStringLiteral("免打扰与通知分类"));
    EXPECT_EQ(sections[2]->title(), QStringLiteral("当前设备提醒"));
    EXPECT_TRUE(sections[2]->body().contains(QStringLiteral("系统设置的“通知”中管理")));
    // Compares neighbouring sections, 0 with 1 and 1 with 2. Each must end above the next one's
    // top, which checks the order on screen as well as in the list.
    for (int i = 1; i < 3; ++i)
        EXPECT_LT(sections[i - 1]->geometry().bottom(), sections[i]->geometry().top());
    saveSnapshots(screen.window(), QStringLiteral("notification_settings_help"));
    // Wide windows keep the column's width limit.
    screen.window().resize(1100, 700);
    // The new width takes effect once the layout has run, so the measurement has to wait for it.
    screen.settle();
    EXPECT_LE(sections[0]->width(), NotificationSettingsHelpPage::contentMaxWidth);
}

} // namespace
