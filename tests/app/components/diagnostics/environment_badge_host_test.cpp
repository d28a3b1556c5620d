/*
 * Runs the environment badge inside a real window, from switching it on through dragging to the
 * dialog it opens. start builds a provider scope around a host and a page over a test engine,
 * whose preferences outlive the scope, so calling start again acts as a restart. Mouse input goes
 * to the window and is followed by settle before anything is checked. Dialog transitions run on a
 * virtual clock and must be moved on by finishTransitions. The badge's place is read from the host
 * and, separately, from the engine's stored preferences.
 */
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/diagnostics/environment_badge.h"
#include "app/components/diagnostics/environment_badge_host.h"
#include "app/components/diagnostics/environment_diagnostics_dialog.h"
#include "app/components/diagnostics/help_feedback_opener.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/diagnostics/environment_badge_state.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Written out here so that the tests can seed and read the store without going through the host.
const QString kKey = QStringLiteral("diagnostics.badge.position.v1");

class BadgeHostTest : public test::VirtualClockTest
{
protected:
    void SetUp() override
    {
        test::applyAppTheme();
        window.resize(390, 640);
        // With no margins the scope fills the window, so the badge's expected coordinates can be
        // worked out straight from the window size.
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        // The helpers send mouse events to the window's native handle, which needs a window that
        // is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
    }

    void TearDown() override
    {
        // Transitions and pending deletions finish while the scope with its providers still
        // exists. The scope then goes before the engine and the clock that its overrides refer to.
        finishTransitions();
        delete scope;
    }

    // Starts the app (again) over the same engine, so the preferences stay.
    void start(std::vector<Override> extra = {})
    {
        // Takes the previous host and page along, so pointers to them that a test kept from before
        // are no longer valid.
        delete scope;
        // The clock belongs to the fixture, so its shared pointer gets a deleter that does
        // nothing; a normal one would delete a member.
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(&clock, [](Clock *) {}))};
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        scope = new ProviderScope(std::move(overrides));
        page = new QPushButton;
        page->setObjectName(QStringLiteral("page"));
        page->setStyleSheet(QStringLiteral("QPushButton { background: #FAF9F6; border: none; }"));
        // Without the virtual clock here, advance would not move this layer's transitions.
        setOverlayClock(new OverlayLayer(page), &clock);
        host = new EnvironmentBadgeHost(page);
        // The host opens its dialog over this widget; with none set, a click on the badge has no
        // effect.
        host->setRootNavigator(page);
        scope->setChild(host);
        window.layout()->addWidget(scope);
        scope->show();
        settle();
    }

    void setBadgeEnabled(bool enabled)
    {
        // Goes through the provider and not the badge widget, so the host's reaction to the state
        // is tested as well.
        auto &badge = scope->container().read(environmentBadgeProvider.notifier());
        enabled ? badge.enable() : badge.hide();
        settle();
    }

    QRect badgeRect() const
    {
        // In window coordinates, which is also what the mouse helpers expect.
        return QRect(host->badge()->mapTo(&window, QPoint(0, 0)), host->badge()->size());
    }

    void click(QPoint at)
    {
        // Sent to the window and not to a widget, so Qt picks the receiver by position, and
        // something lying on top would get the click as it would from a user.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        settle();
    }

    void clickWidget(const QWidget *widget)
    {
        click(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()).center());
    }

    // Presses the badge, moves by `delta` in four steps and, unless told
    // otherwise, releases it there.
    void drag(QPoint delta, bool release = true)
    {
        // Taken once before the press, because the badge moves during the drag and later positions
        // must not depend on it.
        const QPoint from = badgeRect().center();
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
        // Several small moves resemble a real drag, and the last one lands exactly on the release
        // point.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window.windowHandle(), from + delta * step / 4);
        if (release)
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, from + delta);
        settle();
    }

    EnvironmentDiagnosticsDialog *dialog() const
    {
        // Null while no dialog is open. A closed dialog can still be found until its deferred
        // deletion has run, so call finishTransitions first.
        return window.findChild<EnvironmentDiagnosticsDialog *>();
    }

    void finishTransitions()
    {
        // Time has to pass first, since the dialog is deleted only when its closing is over. The
        // deletion is then forced, because it would otherwise wait for an event loop to take it
        // up.
        advance(400ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    std::optional<QStringList> stored()
    {
        // Reads the engine's store directly, so it shows what was really saved and not what the
        // host believes. Nothing stored is told apart from a stored list.
        const auto value = engine.preferences().value(kKey);
        return value ? std::optional(value->toStringList()) : std::nullopt;
    }

    // Declared before the window, so it is destroyed after it, and kept across start so that
    // stored places survive.
    test::TestEngine engine;
    QWidget window;
    ProviderScope *scope = nullptr;
    QPushButton *page = nullptr;
    EnvironmentBadgeHost *host = nullptr;
};

TEST_F(BadgeHostTest, ShowsTheBadgeOnlyWhileEnabledAtItsDefaultPlace)
{
    start();
    EXPECT_FALSE(host->badge()->isVisible());
    setBadgeEnabled(true);
    ASSERT_TRUE(host->badge()->isVisible());
    // Right edge 8 in, 35 % of the way down the room for its top edge.
    EXPECT_EQ(badgeRect(), QRect(310, qRound(8 + 576 * 0.35), 72, 48));
    EXPECT_EQ(host->badge()->accessibleName(), QStringLiteral("生产"));
    test::saveSnapshots(window, QStringLiteral("environment_badge"));

    window.resize(600, 500);
    settle();
    // The fraction stays and the pixels are worked out anew: 600 - 72 - 8 = 520, and the vertical
    // range is now 444 - 8 = 436.
    EXPECT_EQ(badgeRect(), QRect(520, qRound(8 + 436 * 0.35), 72, 48)) << "follows the window";
    window.resize(390, 640);
    settle();

    setBadgeEnabled(false);
    EXPECT_FALSE(host->badge()->isVisible());
    EXPECT_FALSE(stored().has_value()) << "showing and hiding is never stored";
}

TEST_F(BadgeHostTest, ADroppedBadgeSnapsToTheNearerSideAndIsRestoredThereAfterARestart)
{
    struct Case
    {
        const char *name;
        std::optional<QStringList> storedBefore;
        QPointF restingBefore;
        QPoint delta;
        BadgeSide side;
        double fraction;
    };
    // The middle of the range is x = 159. The first drag ends at 310 - 210 = 100 and goes left;
    // the second at 8 + 206 = 214 and goes right; the third at 210 stays right, while 296 + 300 =
    // 596 is beyond 584 and becomes fraction 1. The case with nothing stored must come first,
    // since all cases share one engine and each leaves a place behind.
    const Case cases[] = {
        {"from the right short of the middle",
         std::nullopt,
         {310, 8 + 576 * 0.35},
         {-210, -100},
         BadgeSide::Left,
         (576 * 0.35 - 100) / 576},
        {"from the left past the middle",
         QStringList{"left", "0.2"},
         {8, 8 + 576 * 0.2},
         {206, 253},
         BadgeSide::Right,
         (576 * 0.2 + 253) / 576},
        {"still right of the middle, below the lowest place",
         QStringList{"right", "0.5"},
         {310, 296},
         {-100, 300},
         BadgeSide::Right,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to happen before start, whose new host reads the store.
        if (c.storedBefore)
            engine.preferences().seed(kKey, *c.storedBefore);
        start();
        setBadgeEnabled(true);
        ASSERT_EQ(badgeRect().topLeft(), c.restingBefore.toPoint());

        drag(c.delta);
        EXPECT_EQ(host->placement().side, c.side);
        // The fraction must come from the exact position. Starting from the drawn 210 instead of
        // 209.6 would be off by about 0.0007, far more than this tolerance.
        EXPECT_NEAR(host->placement().fraction, c.fraction, 1e-9);
        const QRect dropped = badgeRect();
        // The side is reached by the time drag returns, with no clock advance in between.
        EXPECT_EQ(dropped.x(), c.side == BadgeSide::Right ? 310 : 8);
        ASSERT_TRUE(stored().has_value());
        EXPECT_EQ(EnvironmentBadgePosition::fromTexts(stored()), host->placement());

        start(); // a restart: a new host over the same preferences
        setBadgeEnabled(true);
        // Host and badge are new here, so an equal place can only have come from the preferences.
        EXPECT_EQ(host->placement(), EnvironmentBadgePosition::fromTexts(stored()));
        EXPECT_EQ(badgeRect(), dropped);
    }
}

TEST_F(BadgeHostTest, ACancelledPanGoesBackAndStoresNothing)
{
    start();
    setBadgeEnabled(true);
    const QRect resting = badgeRect();

    drag({-150, 120}, false);
    EXPECT_TRUE(host->badge()->isPanning());
    EXPECT_NE(badgeRect(), resting) << "it follows the pointer while dragged";
    // Escape ends the drag while the mouse button is still down, which is why the release follows
    // separately below.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(host->badge()->isPanning());
    EXPECT_EQ(badgeRect(), resting);
    // Lets go of the button so that the next drag starts with a proper press.
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, resting.center());
    settle();

    // Hidden in the middle of a drag: the drag ends with it.
    drag({-150, 120}, false);
    // The release arrives while the badge is hidden and must not be taken as a drop. Once shown
    // again, the badge is back at its old place and nothing has been stored.
    setBadgeEnabled(false);
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, resting.center());
    setBadgeEnabled(true);
    EXPECT_EQ(badgeRect(), resting);
    EXPECT_FALSE(stored().has_value());
}

TEST_F(BadgeHostTest, AStoredPlaceThatArrivesAfterTheUserMovedTheBadgeIsNotApplied)
{
    engine.preferences().seed(kKey, QStringList{"left", "0.9"});
    // Keeps the answer to the host's read waiting, so the drag below happens before the stored
    // place is known.
    engine.preferences().holdReplies();
    start();
    setBadgeEnabled(true);
    // Straight down, so the badge stays on the right. The stored place is on the left, so applying
    // it late would be noticed.
    drag({0, 100});
    const EnvironmentBadgePlacement moved = host->placement();
    EXPECT_EQ(moved.side, BadgeSide::Right);

    engine.preferences().releaseReplies();
    settle();
    EXPECT_EQ(host->placement(), moved);
    // The user's move also wins in the store, over the place seeded before.
    EXPECT_EQ(EnvironmentBadgePosition::fromTexts(stored()), moved);
}

TEST_F(BadgeHostTest, FailedReadsAndWritesKeepTheBadgeUsableAndAreLogged)
{
    engine.preferences().seed(kKey, QStringList{"left", "0.9"});
    // Only this one read fails; the next start reads normally.
    engine.preferences().failNext(QStringLiteral("getAll"));
    start();
    setBadgeEnabled(true);
    EXPECT_EQ(host->placement(), EnvironmentBadgePlacement{}) << "the default place";

    engine.preferences().failAllWrites();
    // 310 - 250 = 60 is left of the middle, so the badge changes sides although saving fails. The
    // store keeps its seeded 0.9.
    drag({-250, 0});
    EXPECT_EQ(host->placement().side, BadgeSide::Left);
    EXPECT_EQ(EnvironmentBadgePosition::fromTexts(stored()),
              (EnvironmentBadgePlacement{BadgeSide::Left, 0.9}));
    const QStringList log = engine.logMessages(QStringLiteral("orvat.diagnostics"));
    // One entry for each failure: the failed read and the failed write of a single drop.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("badge_position read_failed")));
    EXPECT_EQ(log.at(1), QStringLiteral("badge_position write_failed"));

    // The side alone would read as left, but the second text is no number, so the pair is rejected
    // as a whole.
    engine.preferences().seed(kKey, QStringList{"up", "high"});
    start();
    setBadgeEnabled(true);
    EXPECT_EQ(host->placement(), EnvironmentBadgePlacement{}) << "a malformed place is ignored";
}

TEST_F(BadgeHostTest, TheBadgeOpensTheReportInADialogAndComesBackWhenItCloses)
{
    start();
    setBadgeEnabled(true);
    // Holds back the version information, so the dialog can be seen while its report is still
    // loading.
    engine.packageInfo().holdReplies();
    click(badgeRect().center());

    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(host->isDialogOpen());
    EXPECT_FALSE(host->badge()->isVisible()) << "the badge gives way to its dialog";
    EXPECT_EQ(rootOverlayLayer(page)->entries().size(), 1);
    EXPECT_EQ(dialog()->reportText(), QStringLiteral("读取中…"));
    // Sending or copying waits for a complete report, while hiding and closing must work at once
    // in case the report takes long.
    EXPECT_FALSE(dialog()->feedbackButton()->isEnabled());
    EXPECT_FALSE(dialog()->copyButton()->isEnabled());
    EXPECT_TRUE(dialog()->hideButton()->isEnabled());
    EXPECT_TRUE(dialog()->closeButton()->isEnabled());

    // Called directly, since the hidden badge can no longer be clicked.
    host->openDiagnostics();
    EXPECT_EQ(rootOverlayLayer(page)->entries().size(), 1) << "never a second dialog";

    engine.packageInfo().releaseReplies();
    finishTransitions();
    EXPECT_TRUE(dialog()->reportText().startsWith(
        QStringLiteral("环境：生产\n版本：1.0.3 (1)\n构建模式：Release\n")));
    EXPECT_TRUE(dialog()->reportText().contains(QStringLiteral("\n页面：未知\n")));
    EXPECT_TRUE(dialog()->feedbackButton()->isEnabled());
    EXPECT_TRUE(dialog()->copyButton()->isEnabled());
    test::saveSnapshots(window, QStringLiteral("diagnostics_dialog"));

    clickWidget(dialog()->closeButton());
    finishTransitions();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(host->isDialogOpen());
    EXPECT_TRUE(host->badge()->isVisible());
    // The badge was only out of sight while the dialog was open; closing must not switch it off.
    EXPECT_TRUE(scope->container().read(environmentBadgeProvider));
}

TEST_F(BadgeHostTest, DialogActionsHideTheBadgeOpenFeedbackAndCopy)
{
    std::vector<std::pair<QWidget *, HelpFeedbackRequest>> feedback;
    // Takes the place of the real opener and records what it is given, so no feedback page is
    // needed.
    start({helpFeedbackOpenerProvider.overrideWithValue(
        [&](QWidget *navigator, const HelpFeedbackRequest &request) {
            feedback.emplace_back(navigator, request);
        })});
    setBadgeEnabled(true);

    // Copy: the report goes to the clipboard and the label says so.
    click(badgeRect().center());
    finishTransitions();
    // Kept as a copy, because the dialog is gone by the time the feedback request is checked.
    const QString report = dialog()->reportText();
    clickWidget(dialog()->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);
    EXPECT_EQ(dialog()->copyButton()->text(), QStringLiteral("已复制"));
    EXPECT_TRUE(dialog()->copyButton()->isEnabled());

    // Feedback: the dialog closes, then the page opens with the report.
    clickWidget(dialog()->feedbackButton());
    finishTransitions();
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_EQ(feedback.size(), 1u);
    // The request carries the host's root navigator and not the dialog, which is closing.
    EXPECT_EQ(feedback[0].first, page);
    EXPECT_EQ(feedback[0].second.initialContent, report);
    EXPECT_EQ(feedback[0].second.type, FeedbackType::featureSuggestion);
    EXPECT_TRUE(host->badge()->isVisible());

    // Hide: the badge goes with the dialog and stays away.
    click(badgeRect().center());
    finishTransitions();
    clickWidget(dialog()->hideButton());
    finishTransitions();
    EXPECT_EQ(dialog(), nullptr);
    // Unlike closing, hiding switches the shared state off, so the badge stays away after the
    // dialog has gone.
    EXPECT_FALSE(scope->container().read(environmentBadgeProvider));
    EXPECT_FALSE(host->isDialogOpen());
    EXPECT_FALSE(host->badge()->isVisible());
}

TEST_F(BadgeHostTest, KeyboardOpensTheDialogAndWithoutANavigatorNothingOpens)
{
    start();
    setBadgeEnabled(true);
    // Without a navigator there is nowhere to show the dialog, and the badge must stay visible
    // instead of giving way to nothing.
    host->setRootNavigator(nullptr);
    click(badgeRect().center());
    EXPECT_FALSE(host->isDialogOpen());
    EXPECT_TRUE(host->badge()->isVisible());

    host->setRootNavigator(page);
    // setFocus does nothing on a widget that already has the focus, and the click above may have
    // given it. Clearing first makes sure that focus arrives with the Tab reason.
    host->badge()->clearFocus();
    host->badge()->setFocus(Qt::TabFocusReason);
    test::saveSnapshots(window, QStringLiteral("environment_badge_focused"));
    QTest::keyClick(host->badge(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(host->isDialogOpen());
    ASSERT_NE(dialog(), nullptr);
}

TEST_F(BadgeHostTest, TheReportNamesTheRoutersPageWithoutItsQuery)
{
    const auto labelled = [](const RouteState &state) -> QWidget * {
        return new QLabel(state.path);
    };
    RouterConfig config;
    // The start address carries a query, so the report can be checked for the path and for the
    // absence of the number.
    config.initialLocation = QStringLiteral("/mine/about?from=13812345678");
    config.routes = {Route{.path = QStringLiteral("/"), .builder = labelled},
                     Route{.path = QStringLiteral("/mine/about"), .builder = labelled}};
    // Gives the scope and its providers; the plain page it creates is replaced below by the routed
    // one.
    start();
    Router router(config);
    auto *view = new RouterView(&router);
    // The router view brings its own overlay layer, which needs the virtual clock just as the one
    // in start does.
    setOverlayClock(view->overlay(), &clock);
    auto *routed = new EnvironmentBadgeHost(view);
    routed->setRootNavigator(view);
    scope->setChild(routed);
    // The helpers find the badge through this member, so it must point to the host now on screen.
    host = routed;
    settle();
    setBadgeEnabled(true);

    click(badgeRect().center());
    finishTransitions();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->reportText().contains(QStringLiteral("\n页面：/mine/about\n")));
    // A query can hold personal data, and the report is meant to be copied and sent on.
    EXPECT_FALSE(dialog()->reportText().contains(QStringLiteral("13812345678")));
    clickWidget(dialog()->closeButton());
    finishTransitions();
    scope->setChild(nullptr); // the host and its pages go before the router
}

} // namespace
} // namespace orvat
