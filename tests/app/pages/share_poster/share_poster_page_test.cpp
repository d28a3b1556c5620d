/*
 * Checks the poster preview's size and file name rules on their own, then runs the page in a real
 * window against a fake REST server and a fake file picker. PosterScreen signs in, opens the page
 * over a label and offers save(), which presses the button and waits until the page is idle; the
 * tests then compare the status, the toast, the recorded events and the save dialogs. The file
 * picker steers the ending: it cancels unless a path was chosen, fails once on request, or holds
 * its reply so that a test can act in the middle of a save.
 */
#include "app/api/client/network_client_provider.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/share_poster/share_poster_canvas.h"
#include "app/components/share_poster/share_poster_renderer.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/share_poster/share_poster_preview_page.h"
#include "app/services/auth/session_startup.h"
#include "app/services/legal/legal_runtime.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/services/media/qr_image_saver.h"
#include "app/session/secure_session_persistence.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/support/event_drain.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// The 7 is the share id given by postLink(). The two have to agree, or the events are posted to a
// path that events() does not look at.
const QString kEvents = QStringLiteral("/api/v1/share-links/7/events");
const QString kShareUrl =
    QStringLiteral("https://share.example.com/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");

// Built through ShareLink::fromJson, so the page gets a link read in the JSON form and not one
// filled in by hand. The target's type and id return in the file name as "post_42".
ShareLink postLink()
{
    return ShareLink::fromJson(json{{"share_id", 7},
                                    {"share_url", kShareUrl.toStdString()},
                                    {"disclosure_mode", "public"},
                                    {"presentation",
                                     {{"title", "周末去湖边拍日落"},
                                      {"summary", "傍晚的光线很柔和，随手拍了几张，分享给大家。"},
                                      {"author_name", "湖畔的风"},
                                      {"metrics", {{"like_count", 128}, {"comment_count", 16}}}}},
                                    {"app_target", {{"type", "post"}, {"id", 42}}}});
}

// A post page ("/posts/42", a label) in a window with a provider scope like
// the app's, signed in as user 42, and the poster page opened over it. The
// renderer may be replaced by `renderer`.
class PosterScreen
{
public:
    // `extra` adds provider overrides for a single test, such as another renderer. The
    // initialisers use the engine, the clock and the server, which are ready because those members
    // are declared earlier.
    explicit PosterScreen(QSize windowSize = {390, 760}, std::vector<Override> extra = {})
        : persistence(makeSecureSessionPersistence(SecureStore(engine.messenger()),
                                                   server.baseUrl(), engine.logger()))
        , legal(LegalRuntime::create(Preferences(engine.messenger()), clock, readApplicationAsset,
                                     engine.logger()))
    {
        applyAppTheme();
        // Loading comes before accepting, and both finish before the container receives the
        // runtime, so the page starts with the legal terms already accepted.
        runTask(legal->load());
        runTask(legal->accept());
        // Gives the event request a successful, empty reply. The server records the request as
        // well, which is what events() reads.
        server.on("POST", kEvents, FakeReply::envelope(json::object()));
        // The value is in milliseconds and the clock takes microseconds, hence the factor of 1000.
        // A fixed wall time makes the file name predictable.
        clock->setWallMicros(1765843200123LL * 1000);
        std::vector<Override> overrides{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            platformLogProvider.overrideWithValue(engine.host().log()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            sessionPersistenceProvider.overrideWithValue(persistence),
            initialAuthTokensProvider.overrideWithValue(
                AuthTokenSnapshot{QStringLiteral("a1"), QStringLiteral("r1"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")}),
            legalRuntimeProvider.overrideWithValue(legal),
        };
        // Appended after the defaults and before the container is built, since the container takes
        // the whole list at once.
        for (Override &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));

        RouterConfig config;
        config.initialLocation = QStringLiteral("/posts/42");
        config.routes = {Route{.path = QStringLiteral("/posts/:post_id"), .builder = labelPage}};
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(*container);
        layout->addWidget(scope);
        router = new Router(std::move(config), scope);
        auto *view = new RouterView(router);
        setOverlayClock(view->overlay(), clock.get());
        scope->setChild(view);
        // The width decides the size of the preview, so tests that check the canvas pass their own
        // window size.
        window->resize(windowSize);
        window->show();
        drainEvents();
    }

    // Destroys the window while the container and the other members still exist, then drains what
    // the teardown queued, so late events do not meet destroyed members.
    ~PosterScreen()
    {
        window.reset();
        drainEvents();
    }

    // Null once the router has gone with the window or while it has no page; toast() relies on
    // that check.
    QWidget *routePage() const
    {
        NavigatorStack *stack = router ? router->rootNavigator() : nullptr;
        return stack ? stack->topPage() : nullptr;
    }

    // Opens the poster page over the current page and returns it, or null if none is visible.
    // `closed` is reset first, so the flag speaks of this opening and not of an earlier one.
    SharePosterPreviewPage *open(ShareLink link = postLink())
    {
        closed = false;
        spawn(keepOpen(routePage(), std::move(link), &closed), QStringLiteral("test.poster"));
        finishTransitions();
        const auto pages = window->findChildren<SharePosterPreviewPage *>();
        for (SharePosterPreviewPage *page : pages) {
            // A page that was closed may still be in the widget tree, so only one that is not
            // hidden inside the window counts.
            if (page->isVisibleTo(window.get()))
                return page;
        }
        return nullptr;
    }

    // Stays suspended for as long as the page is open, which is why open() spawns it. It owns its
    // copy of the link and sets the flag after the page has returned.
    static QCoro::Task<> keepOpen(QWidget *context, ShareLink link, bool *closed)
    {
        co_await openSharePosterPreview(context, std::move(link));
        *closed = true;
    }

    // Presses the button and waits for the whole save to end, whatever the outcome. It returns
    // void because ASSERT_TRUE needs that; if the wait runs out, the failure is recorded and the
    // calling test goes on.
    void save(SharePosterPreviewPage *page)
    {
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // The limit is generous because a save really renders and encodes the poster unless the
        // test replaces the renderer.
        ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }, std::chrono::seconds(10)));
        drainEvents();
    }

    QString toast() const
    {
        QWidget *anchor = routePage();
        OrvatToastPresenter *presenter = anchor ? OrvatToastPresenter::of(anchor) : nullptr;
        OrvatToastMessage *current = presenter ? presenter->currentToast() : nullptr;
        return current ? current->message() : QString();
    }

    // The event bodies the service received, as "event_type/share_mode".
    QStringList events() const
    {
        QStringList out;
        // A missing field reads as an empty string, so a body without a share mode would give
        // "poster_save/" and fail the comparison instead of throwing.
        for (const RecordedRequest &request : server.requestsTo("POST", kEvents)) {
            const json body = json::parse(request.body.toStdString());
            out.append(QString::fromStdString(body.value("event_type", "") + "/" +
                                              body.value("share_mode", "")));
        }
        return out;
    }

    // The calls that opened a save dialog, including those still waiting for a reply. The cast is
    // there because the engine's picker is reached through a non-const method, though it is only
    // read here.
    QList<FakePlugin::Call> saveDialogs() const
    {
        return const_cast<TestEngine &>(engine).filePicker().callsOf(QStringLiteral("saveFile"));
    }

    // Ends the running transitions on the virtual clock, then sends the deferred deletes
    // explicitly so that closed pages really go, then drains what follows from that.
    void finishTransitions()
    {
        clock->advance(std::chrono::milliseconds(400));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainEvents();
    }

    // The order of these members matters: the server takes the clock, the persistence takes the
    // engine and the server's address, and the legal runtime takes the engine and the clock.
    // Moving one above what it uses would read a member that is not built yet.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    std::shared_ptr<SecureSessionPersistence> persistence;
    std::shared_ptr<LegalRuntime> legal;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    QPointer<Router> router;
    bool closed = false;
};

} // namespace

TEST(SharePosterPreviewSize, TheWindowWidthLessMarginsWithinOneAndTheCanvas)
{
    struct Case
    {
        qreal available;
        QSizeF size;
    };
    // The width is the available width less 32, kept between 1 and 360, and the height is 4/3 of
    // it. So 300 gives 268 by 357.33, 392 gives exactly 360 by 480, 1280 stays at that cap, and
    // both 32 and 0 end at the lower bound of 1 instead of at zero or below.
    const Case cases[] = {
        {300, {268, 268.0 * 4 / 3}}, {392, {360, 480}}, {1280, {360, 480}},
        {32, {1, 4.0 / 3}},          {0, {1, 4.0 / 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.available);
        const QSizeF size = SharePosterPreviewPage::previewSize(c.available);
        EXPECT_DOUBLE_EQ(size.width(), c.size.width());
        EXPECT_DOUBLE_EQ(size.height(), c.size.height());
    }
    EXPECT_NEAR(SharePosterPreviewPage::previewSize(300).height(), 357.33, 0.01);
}

TEST(SharePosterFileName, TheServiceTypeIsKeptToSafeCharacters)
{
    struct Case
    {
        const char *type;
        qint64 id;
        QString name;
    };
    // Characters outside ASCII letters, digits, dot, underscore and hyphen are dropped, not
    // replaced: "../x y" becomes "..xy", and a type with nothing left leaves two underscores in a
    // row. The second id does not fit in 32 bits, so it must stay a 64-bit number all the way into
    // the name. The name has no extension yet.
    const Case cases[] = {
        {"post", 42, QStringLiteral("sorvane_post_42_1765843200123")},
        {"community", 13800000001, QStringLiteral("sorvane_community_13800000001_1765843200123")},
        {"../x y", 7, QStringLiteral("sorvane_..xy_7_1765843200123")},
        {"a/b\\c:d*e?f\"g<h>i|j\n", 1, QStringLiteral("sorvane_abcdefghij_1_1765843200123")},
        {"社区", 3, QStringLiteral("sorvane__3_1765843200123")},
        {"Post_v2.1-x", 0, QStringLiteral("sorvane_Post_v2.1-x_0_1765843200123")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The type is decoded as UTF-8 because one of the cases is not ASCII.
        EXPECT_EQ(SharePosterPreviewPage::posterFileName({QString::fromUtf8(c.type), c.id},
                                                         1765843200123),
                  c.name);
    }
}

TEST(SharePosterPreviewPageTest, ThePageShowsTheBarThePreviewAndOnlyTheSaveAction)
{
    PosterScreen screen({300, 760});
    SharePosterPreviewPage *page = screen.open();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("分享海报"));
    EXPECT_EQ(page->appBar()->backButton()->toolTip(), QStringLiteral("返回"));
    // A window width of 300 gives a preview of 268 by 357.33, which becomes 357 in whole pixels.
    EXPECT_EQ(page->canvas()->size(), QSize(268, 357));
    EXPECT_EQ(page->canvas()->objectName(), QStringLiteral("share-poster-preview"));
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("另存为文件"));
    EXPECT_EQ(page->saveButton()->objectName(), QStringLiteral("share-poster-save"));
    // Counts the push buttons at every depth below the page, so adding another action of that
    // class fails here.
    const auto buttons = page->findChildren<QPushButton *>();
    EXPECT_EQ(buttons.size(), 1) << "no WeChat buttons on this build";
    EXPECT_TRUE(page->status().isEmpty());

    screen.window->resize(1280, 820);
    drainEvents();
    // After the resize the preview has to grow to its cap of 360 by 480 in the page that is
    // already open, not only when a page is first built.
    EXPECT_EQ(page->canvas()->size(), QSize(360, 480));
    // The panel below the preview may take up at most 45 percent of the window's height, here
    // int(369.0), and has to scroll beyond that.
    EXPECT_LE(page->findChild<QWidget *>(QStringLiteral("share_poster_panel_scroll"))->height(),
              int(820 * 0.45));

    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    screen.finishTransitions();
    EXPECT_TRUE(screen.closed);
}

TEST(SharePosterPreviewPageTest, ACancelledSaveRecordsTheEventShowsTheStatusAndNoToast)
{
    PosterScreen screen;
    SharePosterPreviewPage *page = screen.open();
    ASSERT_TRUE(page);
    // No path was given to the file picker, so its reply counts as the user cancelling the dialog.
    screen.save(page);

    EXPECT_EQ(page->status(), QStringLiteral("已取消保存"));
    EXPECT_EQ(screen.toast(), QString());
    // save() waits for the page, not for the server, so the event request may still be on its way
    // when it returns.
    ASSERT_TRUE(waitUntil([&] { return screen.events().size() == 1; }));
    EXPECT_EQ(screen.events(), QStringList{QStringLiteral("poster_save/poster")});
    const auto dialogs = screen.saveDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    // Opening the page has moved the clock, so the expected name asks the clock for the time
    // instead of repeating the starting value. The dialog's name also has the ".png" that
    // posterFileName() leaves out.
    EXPECT_EQ(dialogs[0].argument(QStringLiteral("fileName")).toString(),
              QStringLiteral("sorvane_post_42_%1.png").arg(screen.clock->epochMillis()));
    EXPECT_TRUE(page->saveButton()->isEnabled());
}

TEST(SharePosterPreviewPageTest, ASavedPosterIsTheRenderedPngAtTheChosenPath)
{
    // Declared before the screen, so the folder is removed only after the window is gone.
    QTemporaryDir folder;
    PosterScreen screen;
    SharePosterPreviewPage *page = screen.open();
    ASSERT_TRUE(page);
    const QString target = folder.filePath(QStringLiteral("poster.png"));
    // Has to be set before the save, because the picker answers as soon as the dialog is asked
    // for.
    screen.engine.filePicker().choosePath(QStringLiteral("saveFile"), target);
    screen.save(page);

    EXPECT_EQ(page->status(), QStringLiteral("已保存图片文件"));
    EXPECT_EQ(screen.toast(), QStringLiteral("已保存图片文件"));
    QImage saved(target);
    // Reading the file back proves that an image was written, since a missing or broken file gives
    // an empty size. The poster is three times the largest preview, 360 by 480, in each direction.
    EXPECT_EQ(saved.size(), QSize(1080, 1440));
    QLabel *status = page->findChild<QLabel *>(QStringLiteral("share-poster-status"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("已保存图片文件"));
}

TEST(SharePosterPreviewPageTest, FailuresBecomeTheStatusAndAnErrorToast)
{
    struct Case
    {
        const char *what;
        SharePosterRenderer renderer;
        bool failDialog;
        QString text;
        int dialogs;
        int events;
    };
    // The expected counts show the order of a save. Rendering comes first, so when it fails no
    // dialog opens and no event is sent. Once the dialog has been asked for, the event counts even
    // though the save then fails.
    const Case cases[] = {
        {"the renderer's own failure",
         [](const SharePosterContent &) -> QByteArray {
             // The page shows the message this exception carries. The next case throws something
             // without a message for the user and has to end with the same general text.
             throw QrImageSaveException(QStringLiteral("海报生成失败，请稍后重试"), "none");
         },
         false, QStringLiteral("海报生成失败，请稍后重试"), 0, 0},
        {"any other render failure",
         [](const SharePosterContent &) -> QByteArray { throw std::bad_alloc(); }, false,
         QStringLiteral("海报生成失败，请稍后重试"), 0, 0},
        {"the save dialog fails", SharePosterRenderer(&renderSharePosterPng), true,
         QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"), 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PosterScreen screen({390, 760},
                            {sharePosterRendererProvider.overrideWithValue(c.renderer)});
        SharePosterPreviewPage *page = screen.open();
        ASSERT_TRUE(page);
        // Affects the next dialog only, so it is set after the page has opened and right before
        // the save.
        if (c.failDialog)
            screen.engine.filePicker().failNext(QStringLiteral("saveFile"));
        screen.save(page);
        EXPECT_EQ(page->status(), c.text);
        EXPECT_EQ(screen.toast(), c.text);
        EXPECT_EQ(screen.saveDialogs().size(), c.dialogs);
        // Waits for the request where one event is expected; where none is expected, the condition
        // holds at the first look.
        EXPECT_TRUE(waitUntil([&] { return screen.events().size() == c.events; }))
            << "the save is counted once it starts, even when it fails";
        EXPECT_TRUE(page->saveButton()->isEnabled());
    }
}

TEST(SharePosterPreviewPageTest, OneSaveAtATime)
{
    PosterScreen screen;
    SharePosterPreviewPage *page = screen.open();
    ASSERT_TRUE(page);
    // Keeps the dialog open without an answer, which holds the page in the middle of its save.
    screen.engine.filePicker().holdReplies();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen.saveDialogs().size() == 1; }));
    EXPECT_EQ(page->status(), QStringLiteral("正在保存海报…"));
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Called directly because the disabled button would swallow a click. This checks that the page
    // itself refuses a second save and does not rely on the button alone.
    page->save();
    drainEvents();
    EXPECT_EQ(screen.saveDialogs().size(), 1);

    // No path was chosen, so the held dialog ends as cancelled and the first save finishes in the
    // normal way.
    screen.engine.filePicker().releaseReplies();
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(page->status(), QStringLiteral("已取消保存"));
}

TEST(SharePosterPreviewPageTest, AnotherSessionLeavesOnlyTheNoticeAndDropsTheRunningSave)
{
    PosterScreen screen;
    SharePosterPreviewPage *page = screen.open();
    ASSERT_TRUE(page);
    screen.engine.filePicker().holdReplies();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen.saveDialogs().size() == 1; }));

    // The session ends while the save dialog is still waiting, so the save that started under the
    // old session has yet to receive its answer.
    screen.container->read(sessionStoreProvider.notifier()).clear();
    drainEvents();
    QLabel *notice = page->findChild<QLabel *>(QStringLiteral("share-poster-session-changed"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("登录状态已变化，请返回后重新分享"));
    // The poster belongs to the session that opened it, so the canvas and the save action are
    // hidden and only the notice stays.
    EXPECT_FALSE(page->canvas()->isVisible());
    EXPECT_FALSE(page->saveButton()->isVisible());

    screen.engine.filePicker().releaseReplies();
    // The save still has to run to its end and clear the busy flag; only its result is ignored.
    // The status therefore keeps the text from before the change, and no toast appears.
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(page->status(), QStringLiteral("正在保存海报…")) << "the outcome is dropped";
    EXPECT_EQ(screen.toast(), QString());

    // Called directly because the button is hidden by now. The dialog count stays at the one from
    // the first save.
    page->save();
    drainEvents();
    EXPECT_EQ(screen.saveDialogs().size(), 1) << "nothing runs under another session";
}

TEST(SharePosterPreviewPageTest, Snapshots)
{
    PosterScreen screen({390, 760});
    SharePosterPreviewPage *page = screen.open();
    ASSERT_TRUE(page);
    // The snapshot takes in the whole window, not just the page. The returned folder is then
    // checked for the 2x picture, so a snapshot that was not written fails the test.
    const QString folder = saveSnapshots(*screen.window, QStringLiteral("share_poster_page"));
    EXPECT_TRUE(QDir(folder).exists(QStringLiteral("share_poster_page@2x.png")));
}
