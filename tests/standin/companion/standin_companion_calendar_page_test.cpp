// The schedule page of the client against the stand-in, signed in as the
// approved service person 13800000004 on 1 January 2026 (Beijing): the
// month shows the slots of the person's own orders, the next month its
// seeded holds as an incomplete month, and a range of whole days is declared
// through the sheet and removed again.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/companion/companion_async.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/companion/calendar/companion_calendar_grid.h"
#include "app/pages/companion/calendar/companion_calendar_page.h"
#include "app/pages/companion/calendar/companion_date_range_sheet.h"
#include "app/session/memory_session_persistence.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/standin/standin_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace orvat;
using namespace orvat::test;

namespace {

class StandinCompanionCalendarPage : public StandinFixture
{
protected:
    TestEngine engine;
    AppLifecycle lifecycle;
    std::unique_ptr<QWidget> window;
    // Not owned here: the page sits in the widget tree under window and is gone once window is
    // reset.
    CompanionCalendarPage *page = nullptr;

    // Deletes the widget tree while the engine and lifecycle that its provider overrides point to
    // still exist, then lets the events still queued run out.
    void TearDown() override
    {
        window.reset();
        drainEvents();
    }

    // Signs in over HTTP first and hands the tokens to the page as its initial ones, so the page
    // opens already signed in and the test needs no login screen.
    void show(const QString &phone)
    {
        const SignedIn session = signIn(phone);
        const AuthTokenSnapshot tokens{
            session.accessToken, session.refreshToken,
            QString::fromStdString(session.data["next_step"].get<std::string>()), session.userId};
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
            appLifecycleProvider.overrideWithValue(&lifecycle),
            apiBaseUrlProvider.overrideWithValue(server->apiBaseUrl()),
            sessionPersistenceProvider.overrideWithValue(
                std::shared_ptr<SessionPersistence>(std::make_shared<MemorySessionPersistence>())),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(tokens)),
        });
        layout->addWidget(scope);
        auto *root = new QWidget;
        auto *rootLayout = new QVBoxLayout(root);
        rootLayout->setContentsMargins(0, 0, 0, 0);
        new OverlayLayer(root);
        // The page reads its providers from the scope's container, so the scope with its overrides
        // must exist before the page does.
        page = new CompanionCalendarPage(scope->container());
        rootLayout->addWidget(page);
        scope->setChild(root);
        window->resize(420, 820);
        window->show();
        ASSERT_TRUE(runUntil([this] { return loaded(); }));
    }

    // Both conditions are needed: tests go on to dereference grid(), which may still be null while
    // the month is being read.
    bool loaded() const
    {
        return page->monthView()->showing() == CompanionAsyncView::Showing::Data &&
               page->grid() != nullptr;
    }
    // Gives null when no cell for the date exists, which lets tests wait for a month by asking for
    // one of its days. The prefix keeps the month's cells apart from those of the range sheet,
    // which can show the same date.
    CompanionDayCell *day(const QString &date, const QString &prefix = "calendar-day-") const
    {
        return window->findChild<CompanionDayCell *>(prefix + date);
    }
    // Searches from the last child back, so among several visible matches the last in child order
    // wins. An empty match accepts any visible widget of the type, and null means none is shown.
    template <typename T> T *visible(const std::function<bool(T *)> &match = {}) const
    {
        const auto all = window->findChildren<T *>();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if ((*it)->isVisible() && (!match || match(*it)))
                return *it;
        return nullptr;
    }
    // Null covers both no visible dialog and no button with exactly this text, so the call can
    // serve as a wait condition.
    QAbstractButton *dialogAction(const QString &label) const
    {
        OrvatAlertDialog *dialog = visible<OrvatAlertDialog>();
        if (!dialog)
            return nullptr;
        for (QWidget *action : dialog->actions()) {
            auto *button = qobject_cast<QAbstractButton *>(action);
            if (button && button->text() == label)
                return button;
        }
        return nullptr;
    }
    QWidget *named(const QString &name) const { return window->findChild<QWidget *>(name); }
};

TEST_F(StandinCompanionCalendarPage, AServicePersonDeclaresAndRemovesARangeAgainstTheStandin)
{
    show(QStringLiteral("13800000004"));
    EXPECT_EQ(page->shownMonth(), QDate(2026, 1, 1));
    // The person's own booked orders hold slots this month.
    bool reserved = false;
    // One reserved cell is enough; the test does not depend on which days the seeded orders fall
    // on.
    for (CompanionDayCell *cell : page->grid()->cells())
        reserved = reserved || cell->look().reserved;
    EXPECT_TRUE(reserved);
    EXPECT_FALSE(named(QStringLiteral("calendar-incomplete"))->isVisible());

    // February holds two platform slots a day: more than the first page.
    QTest::mouseClick(qobject_cast<QAbstractButton *>(named(QStringLiteral("calendar-next"))),
                      Qt::LeftButton);
    // loaded() alone might still be true for January; asking for a February cell proves that the
    // month has changed.
    ASSERT_TRUE(runUntil([this] { return loaded() && day(QStringLiteral("2026-02-01")); }));
    ASSERT_TRUE(
        runUntil([this] { return named(QStringLiteral("calendar-incomplete"))->isVisible(); }));
    EXPECT_TRUE(day(QStringLiteral("2026-02-01"))->look().reserved);
    QTest::mouseClick(qobject_cast<QAbstractButton *>(named(QStringLiteral("calendar-previous"))),
                      Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return loaded() && day(QStringLiteral("2026-01-03")); }));
    // The starting state: this day is not available yet, so the change seen later comes from the
    // sheet.
    EXPECT_FALSE(day(QStringLiteral("2026-01-03"))->look().available);

    // 3 to 5 January through the sheet.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return visible<CompanionDateRangeSheet>() != nullptr; }));
    // Two clicks set the first and last day. 4 January is never clicked, and it is the day checked
    // afterwards to show that the range was filled in between.
    for (const char *date : {"2026-01-03", "2026-01-05"})
        QTest::mouseClick(day(QString::fromLatin1(date), QStringLiteral("range-day-")),
                          Qt::LeftButton);
    QTest::mouseClick(visible<CompanionDateRangeSheet>()->confirmButton(), Qt::LeftButton);
    // The cell is looked up again on each pass and no pointer is kept, since reading the month
    // again may replace the cells.
    ASSERT_TRUE(runUntil([this] {
        return loaded() && day(QStringLiteral("2026-01-04")) &&
               day(QStringLiteral("2026-01-04"))->look().available;
    })) << "the month is read again";
    EXPECT_EQ(page->selectedDay(), QDate(2026, 1, 3));
    EXPECT_TRUE(day(QStringLiteral("2026-01-05"))->look().available);
    // The day after the chosen end stays free of the mark, so the last day is included and nothing
    // beyond it.
    EXPECT_FALSE(day(QStringLiteral("2026-01-06"))->look().available);
    auto *time = visible<QLabel>(
        [](QLabel *label) { return label->objectName() == QLatin1String("calendar-slot-time"); });
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(), QStringLiteral("2026年1月3日 至 2026年1月5日（全天）"));

    // And removed again.
    auto *remove = visible<QPushButton>([](QPushButton *button) {
        return button->objectName().startsWith(QLatin1String("calendar-remove-"));
    });
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The remove button only opens a confirmation; the range goes after the second click, on the
    // dialog's own action.
    ASSERT_TRUE(runUntil([this] { return dialogAction(QStringLiteral("确认移除")) != nullptr; }));
    QTest::mouseClick(dialogAction(QStringLiteral("确认移除")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] {
        return loaded() && day(QStringLiteral("2026-01-04")) &&
               !day(QStringLiteral("2026-01-04"))->look().available;
    }));
    EXPECT_FALSE(visible<OrvatAlertDialog>()) << "no failure to report";
}

} // namespace
