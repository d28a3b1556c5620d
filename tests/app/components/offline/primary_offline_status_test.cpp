/*
 * Runs the offline status of a primary page against a scripted source, a persistent page cache and
 * a test clock. A test usually stores a copy with one cache, restarts on a second one and shows a
 * scrolling page inside the status. It then moves time, lifecycle, location or scroll offset and
 * reads what comes out: tab revisions, message hooks, the toast, the image degradation flags and
 * the number of fetches. The cache has to be in its final state before the page is shown, because
 * showing hands it to the provider scope.
 */
#include "app/components/common/image/offline_image_degraded.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/offline/offline_image_scope.h"
#include "app/components/offline/primary_offline_notice.h"
#include "app/components/offline/primary_offline_status.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/offline/messages_offline_refresh.h"
#include "app/services/offline/primary_page_cache_provider.h"
#include "app/stores/shell/primary_tab_refresh.h"
#include "engine/app_lifecycle.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/offline/display_cache_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString homeKey = QStringLiteral("[\"/home\",{}]");

class PrimaryOfflineStatusTest : public DisplayCacheTest
{
protected:
    void SetUp() override { applyAppTheme(); }

    // The layer is still null when a test stops before show(), as the failure test does if its
    // first assertion fails. Otherwise it drops its pointer to the fixture's clock here, while
    // both still exist.
    void TearDown() override
    {
        if (layer)
            setOverlayClock(layer, nullptr);
    }

    // A stored copy of `key` from an earlier run; the cache is the next run's.
    void storeAndRestart(const QString &key = homeKey, const QString &section = home)
    {
        ScriptedSource first(clock);
        first.standing(Json{{"v", 1}});
        auto earlier = run();
        loadNow(earlier, key, first, section);
        // The earlier run is disposed before the next one starts, so the new cache can know the
        // entry only from what was stored. Call this before show(): a cache assigned later would
        // not be the one in the scope's overrides.
        earlier->dispose();
        cache = run();
    }

    // The shell's page area: a long scrolling page inside the status.
    void show(const QString &location)
    {
        window.resize(390, 640);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto overrides = std::vector<Override>{
            primaryPageCacheProvider.overrideWithValue(cache),
            clockProvider.overrideWithValue(sharedClock()),
            messagesOfflineRefreshProvider.overrideWithValue(
                {[this] { hooks.append(QStringLiteral("friends")); },
                 [this] { hooks.append(QStringLiteral("conversations")); }}),
        };
        scope = new ProviderScope(std::move(overrides));
        layout->addWidget(scope);
        list = new QScrollArea;
        auto *content = new QLabel(QStringLiteral("首页内容"));
        content->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // Far taller than the 640 pixel window, so the scroll bar has a range. With content that
        // fitted, setValue(3) would be clamped to 0 and the page could never leave its top.
        content->setMinimumHeight(3000);
        list->setWidget(content);
        list->setWidgetResizable(true);
        status = new PrimaryOfflineStatus(location, list, engine.host().lifecycle());
        scope->setChild(status);
        layer = new OverlayLayer(&window);
        // Puts the overlay on the test clock, so that advance() can run out a toast's time without
        // real waiting.
        setOverlayClock(layer, &clock);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }

    void resume() { engine.host().lifecycle()->moveTo(AppLifecycleState::Resumed); }
    void scrollTo(int offset)
    {
        list->verticalScrollBar()->setValue(offset);
        settle();
    }
    // Revisions are keyed by tab index, with 0 for home. A tab that was never refreshed has no
    // entry, so value(0) reads as 0 until the first refresh.
    PrimaryTabRevisions revisions() { return scope->container().read(primaryTabRefreshProvider); }
    bool backgroundRevision(int tab, qint64 revision)
    {
        return scope->container()
            .read(primaryTabRefreshProvider.notifier())
            .isBackground(tab, revision);
    }
    // An empty string means that no toast is up. The presenter is looked up from the status
    // widget, so this needs a live status.
    QString toastText()
    {
        const auto *toast = OrvatToastPresenter::of(status)->currentToast();
        return toast ? toast->message() : QString();
    }

    std::shared_ptr<PrimaryPageCache> cache = run();
    ScriptedSource source{clock};
    // Declared before the window and therefore destroyed after it: the callbacks held in the
    // widget tree's scope append to this list.
    QStringList hooks;
    QWidget window;
    ProviderScope *scope = nullptr;
    QScrollArea *list = nullptr;
    PrimaryOfflineStatus *status = nullptr;
    OverlayLayer *layer = nullptr;
};

TEST_F(PrimaryOfflineStatusTest, FresherContentWaitsUntilTheListIsBackAtItsTop)
{
    storeAndRestart();
    show(QStringLiteral("/home"));
    scrollTo(3);

    // The answer takes 100 ms of test time, which separates the load that returns the stored copy
    // from the arrival of the newer one.
    source.standing(Json{{"v", 2}}, 100ms);
    loadNow(cache, homeKey, source); // the stored copy, refreshed in the background
    advance(100ms);
    EXPECT_TRUE(revisions().isEmpty()) << "the page does not change under the reader";

    scrollTo(0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(revisions(), (PrimaryTabRevisions{{0, 1}}));
    EXPECT_TRUE(backgroundRevision(0, 1)) << "the page reloads quietly";

    scrollTo(3);
    scrollTo(0);
    EXPECT_EQ(revisions().value(0), 1) << "applied once";

    // At the top, fresher content is applied at once.
    advance(30s);
    // The source answers with the same v 2 as before, yet the revision goes from 1 to 2. A newer
    // fetch is what counts here, not a changed body.
    loadNow(cache, homeKey, source);
    advance(100ms);
    EXPECT_EQ(revisions().value(0), 2);
}

TEST_F(PrimaryOfflineStatusTest, MessagesReloadTheirListsWhenFresherContentArrives)
{
    const QString messagesKey = QStringLiteral("messages.conversations");
    const QString messages = QStringLiteral("messages");
    storeAndRestart(messagesKey, messages);
    show(QStringLiteral("/messages"));

    source.standing(Json{{"v", 2}});
    loadNow(cache, messagesKey, source, messages);
    settle();

    // The list is compared whole, so it fixes the order, friends before conversations, and also
    // that each hook runs exactly once.
    EXPECT_EQ(hooks, (QStringList{QStringLiteral("friends"), QStringLiteral("conversations")}));
    EXPECT_TRUE(revisions().isEmpty()) << "the messages tab has no refresh revision";
}

TEST_F(PrimaryOfflineStatusTest, AFailedRefreshIsNoticedOnceAndDegradesImages)
{
    storeAndRestart();
    source.thenFail(timeoutFailure());
    loadNow(cache, homeKey, source);
    settle();
    ASSERT_TRUE(cache->hasVisibleFailure(home));

    // The failure is already in the cache when the page appears, so the status has to pick it up
    // from existing state and not from a change it observes.
    show(QStringLiteral("/home"));
    EXPECT_EQ(toastText(), PrimaryOfflineStatus::noticeText());
    EXPECT_TRUE(status->imageScope()->degraded());
    EXPECT_TRUE(scope->container().read(offlineImageDegradedProvider));
    EXPECT_TRUE(OfflineImageScope::isDegraded(list->widget()));
    saveSnapshots(window, QStringLiteral("primary_offline_notice"));

    // Still failing: the page rebuilds, but no second notice.
    advance(4s);
    // The first toast must be gone before the next failure. Otherwise an empty text later on could
    // not tell a suppressed notice from one never checked.
    ASSERT_EQ(toastText(), QString());
    source.thenFail(timeoutFailure());
    runTask(cache->revalidate(home));
    settle();
    EXPECT_EQ(toastText(), QString());

    // Refreshed: images are whole again.
    source.standing(Json{{"v", 2}});
    runTask(cache->revalidate(home));
    settle();
    EXPECT_FALSE(status->imageScope()->degraded());
    EXPECT_FALSE(scope->container().read(offlineImageDegradedProvider));
}

TEST_F(PrimaryOfflineStatusTest, StaleSectionsAreRefreshedEveryThirtySecondsInTheForeground)
{
    // The script is two failures and then a standing answer. Call 1 is the load and fails, call 2
    // comes with resuming and fails, call 3 comes 30 seconds later and succeeds, which leaves no
    // stale section to fetch again.
    storeAndRestart();
    source.thenFail(timeoutFailure());
    source.thenFail(timeoutFailure());
    source.standing(Json{{"v", 2}});
    loadNow(cache, homeKey, source);
    settle();
    show(QStringLiteral("/home"));
    ASSERT_EQ(source.calls(), 1);

    advance(30s);
    EXPECT_EQ(source.calls(), 1) << "nothing while in the background";

    resume();
    settle();
    EXPECT_EQ(source.calls(), 2) << "resuming refreshes at once";
    advance(30s);
    EXPECT_EQ(source.calls(), 3);
    EXPECT_TRUE(cache->staleSections().isEmpty());
    advance(60s);
    EXPECT_EQ(source.calls(), 3) << "nothing stale, nothing fetched";
}

TEST_F(PrimaryOfflineStatusTest, SwitchingPagesRefreshesTheExpiredViewsOfTheNewOne)
{
    // Nothing is stored beforehand, so this load is the one fetch at time 0. The return to home at
    // 10 seconds finds it recent enough; the return at 40 seconds finds it expired and makes the
    // second call.
    source.standing(Json{{"v", 1}});
    loadNow(cache, homeKey, source);
    resume();
    show(QStringLiteral("/mine"));

    advance(10s);
    status->setLocation(QStringLiteral("/home"));
    settle();
    EXPECT_EQ(source.calls(), 1) << "fetched 10 seconds ago";

    status->setLocation(QStringLiteral("/mine"));
    advance(30s);
    status->setLocation(QStringLiteral("/home"));
    settle();
    EXPECT_EQ(source.calls(), 2);
}

TEST_F(PrimaryOfflineStatusTest, OtherLocationsOnlyShowTheirPage)
{
    const QString mine = QStringLiteral("mine");
    // The entry is filed under the section mine and its refresh has failed, so there is something
    // to report. The location is a page below that section, which must stay silent all the same.
    storeAndRestart(homeKey, mine);
    source.thenFail(timeoutFailure());
    loadNow(cache, homeKey, source, mine);
    settle();
    // Resumed on purpose: in the background the missing fetches would prove nothing about the
    // location.
    resume();
    show(QStringLiteral("/mine/settings"));
    const int calls = source.calls();

    advance(60s);
    EXPECT_EQ(source.calls(), calls);
    EXPECT_EQ(toastText(), QString());
    EXPECT_FALSE(status->imageScope()->degraded());
}

TEST_F(PrimaryOfflineStatusTest, NoticesReportTheSubViewOnScreen)
{
    const QString groups = QStringLiteral("groups");
    show(QStringLiteral("/groups"));
    auto *pages = new QStackedWidget;
    for (const char *view : {"groups:joined", "groups:discover"}) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new PrimaryOfflineNotice(groups, QString::fromLatin1(view)));
        pages->addWidget(page);
    }
    // The scroll area deletes its former widget when it is given a new one, so the label made by
    // show() is gone from here on.
    list->setWidget(pages);
    settle();
    EXPECT_EQ(cache->visibleView(groups), QStringLiteral("groups:joined"));

    // Both notices exist all the time and only the stack's current page changes, so the reported
    // view has to follow visibility, not construction.
    pages->setCurrentIndex(1);
    settle();
    EXPECT_EQ(cache->visibleView(groups), QStringLiteral("groups:discover"));

    auto *notice = pages->widget(1)->findChild<PrimaryOfflineNotice *>();
    notice->setView({});
    EXPECT_EQ(cache->visibleView(groups), groups) << "no view is the section itself";
}

TEST_F(PrimaryOfflineStatusTest, TheNearestImageScopeDecides)
{
    show(QStringLiteral("/home"));
    QWidget outside;
    auto *inner = new OfflineImageScope;
    auto *image = new QLabel;
    inner->setChild(image);
    list->setWidget(inner);

    // Only the outer scope is degraded. The scroll area finds that one above it, the label meets
    // the undegraded inner scope first, and a widget without any scope counts as not degraded.
    status->imageScope()->setDegraded(true);
    EXPECT_TRUE(OfflineImageScope::isDegraded(list));
    EXPECT_FALSE(OfflineImageScope::isDegraded(image)) << "the inner scope is not degraded";
    EXPECT_FALSE(OfflineImageScope::isDegraded(&outside));
    EXPECT_TRUE(scope->container().read(offlineImageDegradedProvider));

    delete status; // the shell goes: images elsewhere are not left degraded
    // The pointer is cleared since the widget is gone. TearDown() is unaffected, as the layer was
    // created on the window and not on the status.
    status = nullptr;
    EXPECT_FALSE(scope->container().read(offlineImageDegradedProvider));
}

} // namespace
