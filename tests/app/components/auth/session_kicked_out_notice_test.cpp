/*
 * Runs the kicked-out notice inside an app scope on virtual time. A session generation written to
 * the notice provider makes the widget put up a warning toast, and the end of that toast clears
 * the provider again. The app's lifecycle, the session store and the stopped-chat provider decide
 * whether the toast shows at once, waits, goes away or stays. A test has to call start() before it
 * touches the container, and events must be drained after each change before the screen is looked
 * at.
 */
#include "app/components/auth/session_kicked_out_notice.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/auth/session_kicked_out_notice.h"
#include "engine/app_lifecycle.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The engine, clock and lifecycle are declared before the scope because its overrides refer to
// them; they must outlive it.
class SessionKickedOutNoticeTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    AppLifecycle lifecycle;
    std::unique_ptr<ProviderScope> scope;
    // Both point into the widget tree that start() builds and are null until then. They must not
    // be used once the scope is gone.
    OverlayLayer *layer = nullptr;
    SessionKickedOutNotice *notice = nullptr;

    // The app signed in (generation 1) with one page under the notice.
    void start()
    {
        scope = std::make_unique<ProviderScope>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            appLifecycleProvider.overrideWithValue(&lifecycle),
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
        });
        auto *root = new QWidget;
        notice = new SessionKickedOutNotice(new QLabel(QStringLiteral("page")), root);
        layer = new OverlayLayer(root);
        // Puts the layer's toasts on the virtual clock before anything can be shown, so that their
        // durations run by advance() and not by real time.
        setOverlayClock(layer, clock.get());
        scope->setChild(root);
        scope->resize(800, 600);
        scope->show();
        settle();
    }
    // The order matters: the layer's clock is taken away while the layer still exists, and then
    // the scope goes, with the tree under it. The null check covers a test that ended before
    // start().
    void TearDown() override
    {
        if (layer)
            setOverlayClock(layer, nullptr);
        scope.reset();
    }

    ProviderContainer &container() { return scope->container(); }
    // Writes the provider directly, in place of whatever reports a kick-out in the app. The value
    // is the generation of the session that was ended.
    void kickOut(std::optional<qint64> generation)
    {
        container().read(sessionKickedOutNoticeProvider.notifier()).setState(generation);
        settle();
    }
    std::optional<qint64> noticeValue() { return container().read(sessionKickedOutNoticeProvider); }
    qint64 generation() { return container().read(sessionStoreProvider).generation; }
    void settle() { drainEvents(); }
    // Moving the clock fires what is due; draining afterwards lets the results reach the widgets
    // before the next check.
    void advance(std::chrono::milliseconds by)
    {
        advanceClock(*clock, by);
        settle();
    }
    // False both when no toast was ever made and when one exists but is hidden.
    bool showing() const { return notice->notice() && notice->notice()->isVisible(); }
};

} // namespace

TEST_F(SessionKickedOutNoticeTest, ShowsThreeSecondsOverThePageAndHoldsOtherToastsBack)
{
    lifecycle.moveTo(AppLifecycleState::Resumed);
    start();
    EXPECT_FALSE(showing());

    kickOut(generation());
    ASSERT_TRUE(showing());
    EXPECT_EQ(notice->notice()->message(), QStringLiteral("您的账号已在其他设备登录，请重新登录"));
    EXPECT_EQ(notice->notice()->type(), OrvatToastType::Warning);
    EXPECT_EQ(notice->notice()->duration(), 3000ms);
    auto *presenter = OrvatToastPresenter::of(notice);
    ASSERT_TRUE(presenter);
    EXPECT_TRUE(presenter->isSystemNoticeActive());
    // An ordinary toast asked for during the system notice must not appear over it, so the
    // presenter has no current toast even after this call.
    OrvatToast::show(notice, QStringLiteral("已复制"));
    EXPECT_FALSE(presenter->currentToast()) << "other toasts wait";

    // 2999 ms and then 1 ms more pin the end to exactly three seconds.
    advance(2999ms);
    EXPECT_TRUE(showing());
    advance(1ms);
    EXPECT_FALSE(showing());
    // The provider has to be emptied as well as the toast removed; a value left behind would still
    // stand for a notice to be shown.
    EXPECT_EQ(noticeValue(), std::nullopt) << "dismissed";
    EXPECT_FALSE(presenter->isSystemNoticeActive());
}

TEST_F(SessionKickedOutNoticeTest, AKickOutInTheBackgroundShowsOnReturn)
{
    lifecycle.moveTo(AppLifecycleState::Resumed);
    start();
    lifecycle.moveTo(AppLifecycleState::Hidden);
    settle();
    kickOut(generation());
    // Clearing the session must not take the waiting notice with it, as the user has yet to see
    // why they were signed out.
    container().read(sessionStoreProvider.notifier()).clear(); // the sign-out that follows
    settle();
    // Ten seconds is well over the toast's three, so the value still being there shows that time
    // in the background does not use the notice up.
    advance(10s);
    EXPECT_FALSE(showing()) << "nothing while away";
    EXPECT_TRUE(noticeValue());

    lifecycle.moveTo(AppLifecycleState::Resumed);
    settle();
    ASSERT_TRUE(showing());
    // The full three seconds are counted from the return to the foreground.
    advance(3s);
    EXPECT_FALSE(showing());
    EXPECT_EQ(noticeValue(), std::nullopt);
}

TEST_F(SessionKickedOutNoticeTest, SigningInAgainWithdrawsTheNotice)
{
    start(); // lifecycle not known yet: counts as foreground
    lifecycle.moveTo(AppLifecycleState::Hidden);
    settle();
    kickOut(generation());
    // Signing in again while the notice still waits in the background, so nothing has been shown
    // so far. The return to the foreground must then find nothing left to show.
    runTask(
        container()
            .read(sessionStoreProvider.notifier())
            .acceptSession(AuthTokenSnapshot{QStringLiteral("a2"), QStringLiteral("r2"),
                                             QStringLiteral("entry_home"), QStringLiteral("42")}));
    lifecycle.moveTo(AppLifecycleState::Resumed);
    settle();
    EXPECT_FALSE(showing()) << "the new session is not the one kicked out";
    EXPECT_FALSE(OrvatToastPresenter::of(notice)->isSystemNoticeActive());
}

TEST_F(SessionKickedOutNoticeTest, ASecondKickOutReplacesTheFirst)
{
    start();
    container().read(sessionStoreProvider.notifier()).clear();
    settle();
    kickOut(1);
    // Kept just to tell the two toasts apart by address; it is not dereferenced, since the second
    // notice may already have replaced the object.
    OrvatToastMessage *first = notice->notice();
    ASSERT_TRUE(first);
    advance(2s);
    // The second notice comes at 2 s, so its own three seconds run to 5 s. The checks below fall
    // at 3 s, where the first would have ended, and at 5 s.
    kickOut(2);
    ASSERT_TRUE(showing());
    EXPECT_NE(notice->notice(), first);

    advance(1s); // when the first would have ended
    // The end of a toast may clear the provider just for its own generation. If the first one's
    // end cleared it regardless, the value 2 would be lost and the second notice cut short.
    EXPECT_EQ(noticeValue(), 2) << "the first's end leaves the second alone";
    EXPECT_TRUE(showing());
    advance(2s);
    EXPECT_FALSE(showing());
    EXPECT_EQ(noticeValue(), std::nullopt);
}

TEST_F(SessionKickedOutNoticeTest, AStoppedChatKeepsTheNoticeUntilTheNextSignIn)
{
    lifecycle.moveTo(AppLifecycleState::Resumed);
    start();
    const qint64 kicked = generation();
    // The stop carries the same generation as the kick-out and is set first, so the notice already
    // finds it when it goes up and does not take the usual three seconds.
    container().read(sessionKickedOutStopProvider.notifier()).setState(kicked);
    kickOut(kicked);
    ASSERT_TRUE(showing());
    // An hour is far past the normal duration, so a toast still showing here can't be one of the
    // timed kind.
    advance(1h);
    EXPECT_TRUE(showing());
    // Put up again when its long time ends, never dismissed.
    advance(24h);
    settle();
    EXPECT_TRUE(showing());
    EXPECT_EQ(noticeValue(), kicked);
    EXPECT_TRUE(OrvatToastPresenter::of(notice)->isSystemNoticeActive());

    // A new sign-in is what ends this notice: the session it speaks of is no longer the current
    // one, so both the toast and the hold on other toasts must go.
    runTask(
        container()
            .read(sessionStoreProvider.notifier())
            .acceptSession(AuthTokenSnapshot{QStringLiteral("a2"), QStringLiteral("r2"),
                                             QStringLiteral("entry_home"), QStringLiteral("42")}));
    settle();
    EXPECT_FALSE(showing());
    EXPECT_FALSE(OrvatToastPresenter::of(notice)->isSystemNoticeActive());
}
