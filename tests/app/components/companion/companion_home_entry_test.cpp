/*
 * Runs the companion entry of the home page inside a real router and provider scope, with the
 * status and the bookings answered by a script on a virtual clock. A test fills the script, calls
 * start() to build the page and answer() to let one round of pending reads finish. The bookings
 * are asked for after the status has arrived, so a test that needs the orders answers twice. The
 * script also counts the calls, which lets a test prove that a read did not happen.
 */
#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/companion/companion_home_entry.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// What the scripted service answers, in order; a missing status is a failure.
struct Script
{
    // Read by call number, and the last entry repeats once the list runs out, so a list of one
    // answers every call alike.
    QList<std::optional<CompanionStatus>> statuses;
    int statusCalls = 0;
    QList<CompanionBooking> bookings;
    int bookingCalls = 0;
    QList<CompanionBookingQuery> bookingQueries;
};
// The provider overrides are free functions that receive no fixture, so they reach the script
// through this pointer. SetUp sets it and TearDown clears it after the scope is gone.
Script *g_script = nullptr;

constexpr std::chrono::milliseconds kAnswerAfter{100};

QCoro::Task<CompanionStatus> scriptedStatus(Ref ref)
{
    // The clock and the script are taken into locals before the wait, so the part after it uses
    // neither the ref nor the global pointer.
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    Script *script = g_script;
    // The number is taken before the sleep, so it counts requests and not answers, and reads that
    // overlap each keep their own place in the script.
    const int call = script->statusCalls++;
    co_await clock->sleep(kAnswerAfter);
    // With three statuses, the call numbered 5 reads index min(5, 2) = 2, the last one. An empty
    // list gives index -1, for which value() returns an empty optional, and that counts as a
    // failure.
    const std::optional<CompanionStatus> answer =
        script->statuses.value(std::min<qsizetype>(call, script->statuses.size() - 1));
    if (!answer)
        throw ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败"));
    co_return *answer;
}

QCoro::Task<CompanionBookingPage> scriptedBookings(Ref ref, CompanionBookingQuery query)
{
    const std::shared_ptr<Clock> clock = ref.read(clockProvider);
    Script *script = g_script;
    ++script->bookingCalls;
    // Noted before the sleep, so a query shows up here even if its answer is never waited for.
    script->bookingQueries.append(query);
    co_await clock->sleep(kAnswerAfter);
    CompanionBookingPage page;
    page.items = script->bookings;
    co_return page;
}

CompanionStatus status(bool enabled, bool history, bool sales)
{
    return {enabled, history, sales, QStringLiteral("none")};
}

CompanionBooking booking(QString id, QString state, QString serviceType)
{
    CompanionBooking b;
    b.id = std::move(id);
    b.status = std::move(state);
    b.serviceType = std::move(serviceType);
    return b;
}

// The entry on a home page of a router whose companion pages are labels.
class CompanionHomeEntryTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        g_script = &script;
    }
    void TearDown() override
    {
        // The scope goes first and the events it leaves behind are run while the script can still
        // be reached. Clearing the pointer earlier would leave a late read with null.
        scope.reset();
        settle();
        g_script = nullptr;
    }

    void start()
    {
        // The clock pointer has an address but no owner, because the clock belongs to the fixture
        // and must not be deleted when the scope lets go of it.
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            clockProvider.overrideWithValue(
                std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)),
            companionStatusProvider.overrideWith(scriptedStatus),
            companionBookingsProvider.overrideWith(scriptedBookings),
        });
        RouterConfig config;
        config.initialLocation = QStringLiteral("/home");
        config.routes.push_back(
            Route{.path = QStringLiteral("/home"), .builder = [this](const RouteState &) {
                      auto *page = new QWidget;
                      entry = new CompanionHomeEntry(page);
                      // The window is 390 wide and the entry keeps 16 on both sides, which leaves
                      // 358, the width the height checks use.
                      entry->setGeometry(16, 16, 358, 240);
                      return page;
                  }});
        // The target pages are plain labels showing their address, so the tests can follow real
        // navigation without building the companion pages.
        for (const char *path : {"/companion", "/companion/demands/new", "/companion/bookings",
                                 "/companion/bookings/:booking_id"})
            config.routes.push_back(
                Route{.path = QString::fromLatin1(path),
                      .builder = [](const RouteState &state) { return new QLabel(state.uri); }});
        router = new Router(std::move(config), scope.get());
        auto *view = new RouterView(router);
        scope->setChild(view);
        scope->resize(390, 640);
        scope->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(scope.get()));
        settle();
        ASSERT_NE(entry, nullptr);
    }
    // Moves the clock by exactly the delay of one scripted answer. A read started by that answer
    // stays pending until the next call.
    void answer()
    {
        advance(kAnswerAfter);
        settle();
    }
    QString recentText() const { return entry->recentRow()->text(); }

    Script script;
    std::unique_ptr<ProviderScope> scope;
    Router *router = nullptr;
    QPointer<CompanionHomeEntry> entry;
};

TEST_F(CompanionHomeEntryTest, ShowsWhatTheStatusAllows)
{
    struct Case
    {
        const char *name;
        CompanionStatus status;
        QList<CompanionBooking> bookings;
        bool card;
        const char *button; // empty: no card
        const char *line;
        const char *recent; // empty: nothing at all
    };
    // The first booking is the one the recent row describes. For BOOKED its wording depends on the
    // service type too: shanghai_disney and city_walk give different texts below.
    const QList<CompanionBooking> booked{
        booking(QStringLiteral("cb-1"), QStringLiteral("BOOKED"),
                QStringLiteral("shanghai_disney")),
        booking(QStringLiteral("cb-0"), QStringLiteral("COMPLETED"), QString())};
    const Case cases[] = {
        {"all off", status(false, false, false), booked, false, "", "", ""},
        {"history only", status(false, true, false), booked, false, "", "", "我的订单 · 待出行"},
        {"on, selling",
         status(true, true, true),
         {},
         true,
         "发布需求",
         "自主报价，工作人员自主接单",
         "我的订单"},
        {"on, not selling",
         status(true, true, false),
         {booking(QStringLiteral("cb-2"), QStringLiteral("BOOKED"), QStringLiteral("city_walk"))},
         true,
         "查看服务",
         "新预约暂未开放，已有订单可查询",
         "我的订单 · 待服务"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning to the member keeps its address, so g_script stays valid, and the counters
        // start at 0 for each case.
        script = Script{{c.status}, 0, c.bookings};
        start();
        EXPECT_TRUE(entry->showsNothing()) << "nothing while the status is unknown";
        EXPECT_EQ(entry->heightForWidth(358), 0);
        answer();
        answer();
        if (!*c.recent) {
            EXPECT_TRUE(entry->showsNothing());
            // Both rounds have passed by now, so a bookings read started by the status would have
            // been counted.
            EXPECT_EQ(script.bookingCalls, 0) << "no orders read for a user without the service";
            scope.reset();
            settle();
            continue;
        }
        EXPECT_FALSE(entry->showsNotice());
        EXPECT_EQ(entry->showsEntryCard(), c.card);
        if (c.card) {
            EXPECT_EQ(entry->entryCard()->objectName(), QStringLiteral("companion-home-entry"));
            EXPECT_EQ(entry->entryCard()->titleText(), QStringLiteral("发布服务需求"));
            EXPECT_EQ(entry->entryCard()->button()->text(), QString::fromUtf8(c.button));
            EXPECT_EQ(entry->entryCard()->lineText(), QString::fromUtf8(c.line));
        }
        EXPECT_EQ(entry->recentRow()->objectName(), QStringLiteral("companion-home-recent"));
        EXPECT_EQ(recentText(), QString::fromUtf8(c.recent));
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(entry->recentRow())->text(QAccessible::Name),
            QString::fromUtf8(c.recent));
        ASSERT_EQ(script.bookingQueries.size(), 1);
        EXPECT_EQ(script.bookingQueries[0], CompanionBookingQuery::buyerFirstPage());
        EXPECT_GT(entry->heightForWidth(358), 0);
        scope.reset();
        settle();
    }
}

TEST_F(CompanionHomeEntryTest, AFailedRefreshKeepsTheEntriesAndOffersARetry)
{
    // One status for each of the three reads: the first load, the refresh that fails and the
    // retry.
    script.statuses = {status(true, true, true), std::nullopt, status(true, true, true)};
    start();
    answer();
    answer();
    ASSERT_TRUE(entry->showsEntryCard());
    EXPECT_FALSE(entry->showsNotice());

    // The foreground read fails: the old entries stay, with the notice.
    scope->container().invalidate(companionStatusProvider);
    answer();
    EXPECT_TRUE(entry->showsNotice());
    EXPECT_TRUE(entry->showsEntryCard());
    QPushButton *retry = entry->retryButton();
    EXPECT_EQ(retry->objectName(), QStringLiteral("companion-home-retry"));
    EXPECT_EQ(retry->text(), QStringLiteral("重试"));
    EXPECT_TRUE(retry->isEnabled());

    // Pressed through the accessible action instead of the mouse, so the retry is shown to work
    // for assistive technology as well.
    QAccessible::queryAccessibleInterface(retry)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    // Events are run but the clock stands still, so the third read has begun and not ended, and
    // the button can be seen in its busy state.
    settle();
    EXPECT_EQ(retry->text(), QStringLiteral("正在重试…"));
    EXPECT_FALSE(retry->isEnabled());
    EXPECT_EQ(script.statusCalls, 3);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(script.statusCalls, 3) << "a retry under way takes no second press";

    answer();
    EXPECT_FALSE(entry->showsNotice());
    EXPECT_TRUE(entry->showsEntryCard());
}

TEST_F(CompanionHomeEntryTest, AFirstReadThatFailsShowsNothing)
{
    // Unlike the failed refresh above, there is no earlier status to keep, so neither the entries
    // nor the notice with its retry may appear.
    script.statuses = {std::nullopt};
    start();
    answer();
    EXPECT_TRUE(entry->showsNothing());
    EXPECT_EQ(script.bookingCalls, 0);
}

TEST_F(CompanionHomeEntryTest, OpensTheServiceAndTheNewestOrderThroughTheRouter)
{
    script.statuses = {status(true, true, true)};
    script.bookings = {
        booking(QStringLiteral("cb/7"), QStringLiteral("AWAITING_PAYMENT"), QString())};
    start();
    answer();
    answer();
    EXPECT_EQ(recentText(), QStringLiteral("我的订单 · 待付款"));
    QTest::mouseClick(entry->entryCard()->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/companion/demands/new"));

    auto popping = router->pop();
    settle();
    advance(600ms);
    ASSERT_EQ(router->location(), QStringLiteral("/home"));
    // The pointer turns null if the widget is destroyed, so it is checked after coming back and
    // before the row is clicked.
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry->recentRow(), Qt::LeftButton);
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/companion/bookings/cb%2F7"));
}

} // namespace
} // namespace orvat
