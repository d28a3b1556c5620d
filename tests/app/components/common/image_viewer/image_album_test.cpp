/*
 * Tests the full-size album: which image it opens at, how keys, buttons and drags turn its pages,
 * how it closes, and how it saves or reloads an image. Most tests place the album straight on the
 * page with a close callback that merely counts, so it stays usable after a close request. The
 * last test presents it through the overlay layer, where closing also removes it. Saves are
 * coroutines that a test holds back with a gate, which lets it look at the album while a save is
 * running.
 */
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image_viewer/image_album_page.h"
#include "app/components/common/image_viewer/image_viewer_buttons.h"
#include "app/components/common/image_viewer/orvat_image_album.h"
#include "app/components/common/image_viewer/orvat_zoomable_view.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "framework/async/spawn.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/pending_result.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// The flag is read through the pointer after the gate opens, so a test can choose the outcome
// late, but the bool must live until then. The gate is passed by value, so the running save keeps
// its own handle when the test puts a new one in its variable.
QCoro::Task<> saveWhenOpened(PendingResult gate, const bool *fail)
{
    co_await gate;
    if (*fail)
        throw std::runtime_error("no space");
}

QCoro::Task<> savedAtOnce()
{
    co_return;
}

class ImageAlbumTest : public test::ImageTestWindow
{
protected:
    // File names start at 1 and page indexes at 0, so "/2.png" is at index 1.
    OrvatImageAlbum *album(const QString &initial, int images = 3)
    {
        QList<OrvatAlbumImage> list;
        for (int i = 1; i <= images; ++i)
            list.append({url(QStringLiteral("/%1.png").arg(i))});
        auto *a = new OrvatImageAlbum(list, initial);
        a->setCloseCallback([this] { ++closes; });
        a->setLongPressHint(QStringLiteral("保存图片"));
        place(a, page->rect());
        // Key presses go to the widget with the focus, so the keyboard tests depend on this line.
        a->setFocus();
        test::drainEvents();
        return a;
    }
    ImageAlbumPage *current(OrvatImageAlbum *a) { return a->page(a->currentIndex()); }
    // Positions are relative to the current page's viewer. The stop halfway makes this a movement
    // in steps instead of one jump from press to release.
    void drag(OrvatImageAlbum *a, QPoint from, QPoint to)
    {
        QWidget *view = current(a)->viewer();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        test::drainEvents();
    }
    QString toastText()
    {
        // The result is empty both when the page has no toast presenter yet and when no toast is
        // up.
        OrvatToastPresenter *presenter = OrvatToastPresenter::of(page);
        return presenter && presenter->currentToast() ? presenter->currentToast()->message()
                                                      : QString();
    }

    int closes = 0;
};

TEST_F(ImageAlbumTest, OpensAtTheInitialImageAndCountsInTheTopBar)
{
    struct Case
    {
        QString initial;
        int index;
    };
    // An address that is not in the album, and no address at all, both open the first image.
    const Case cases[] = {
        {url("/2.png"), 1}, {url("/3.png"), 2}, {url("/9.png"), 0}, {QString(), 0}};
    for (const Case &c : cases) {
        OrvatImageAlbum *a = album(c.initial);
        EXPECT_EQ(a->currentIndex(), c.index) << c.initial.toStdString();
        EXPECT_EQ(a->counter()->text(), QStringLiteral("%1/3").arg(c.index + 1));
        EXPECT_EQ(a->counter()->accessibleName(), QStringLiteral("第%1张，共3张").arg(c.index + 1));
        // The long-press hint set in album() forms the end of this name.
        EXPECT_EQ(current(a)->viewer()->accessibleName(),
                  QStringLiteral("第%1张图片，长按保存图片").arg(c.index + 1));
        delete a;
    }
}

TEST_F(ImageAlbumTest, ButtonsAndArrowKeysMoveWithinTheAlbumOnly)
{
    OrvatImageAlbum *a = album(url("/1.png"));
    EXPECT_FALSE(a->previousButton()->isVisible());
    EXPECT_TRUE(a->nextButton()->isVisible());
    EXPECT_EQ(a->nextButton()->accessibleName(), "下一张");

    click(a->nextButton());
    EXPECT_EQ(a->currentIndex(), 1);
    EXPECT_TRUE(a->previousButton()->isVisible());
    EXPECT_EQ(a->previousButton()->accessibleName(), "上一张");
    pressKey(Qt::Key_Right);
    EXPECT_EQ(a->currentIndex(), 2);
    EXPECT_FALSE(a->nextButton()->isVisible());
    pressKey(Qt::Key_Right); // past the end: ignored
    EXPECT_EQ(a->currentIndex(), 2);
    // From index 2 the first two presses lead to 0 and the third is ignored, so the start is a
    // limit just like the end.
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Left);
    pressKey(Qt::Key_Left);
    EXPECT_EQ(a->currentIndex(), 0);
    EXPECT_TRUE(current(a)->isVisible());
    EXPECT_FALSE(a->page(1)->isVisible());
    // Only the neighbours of the current page are kept, so page() can return null for a valid
    // index and callers must allow for that.
    EXPECT_EQ(a->page(2), nullptr); // two away: dropped with its image
}

TEST_F(ImageAlbumTest, OnlyAClearOneFingerDragAtRestChangesThePage)
{
    OrvatImageAlbum *a = album(url("/2.png"));
    // The drag goes 100 to the left and 10 down, clearly sideways, so it turns to the next page.
    // Dragging to the right goes back.
    drag(a, {250, 300}, {150, 310});
    EXPECT_EQ(a->currentIndex(), 2);
    drag(a, {150, 300}, {250, 300});
    EXPECT_EQ(a->currentIndex(), 1);
    drag(a, {200, 300}, {170, 300}); // too short
    EXPECT_EQ(a->currentIndex(), 1);
    // The 60 pixels sideways would be long enough, but they are far less than the 200 pixels
    // downwards.
    drag(a, {200, 200}, {140, 400}); // mostly up and down
    EXPECT_EQ(a->currentIndex(), 1);

    // Zoomed in, a drag pans instead.
    current(a)->viewer()->zoomTo(2.0, {195, 320});
    // At rest, these 150 pixels to the left would turn the page.
    drag(a, {250, 300}, {100, 300});
    EXPECT_EQ(a->currentIndex(), 1);

    // A fast two-finger pinch that ends sideways stays put.
    current(a)->viewer()->resetZoom();
    QPointingDevice *touch = QTest::createTouchDevice();
    // Each statement sends one touch event when its temporary sequence object is destroyed, so
    // both fingers of a line act together.
    QTest::touchEvent(window.get(), touch).press(0, {180, 300}).press(1, {210, 300});
    QTest::touchEvent(window.get(), touch).move(0, {178, 300}).move(1, {212, 300});
    // The fingers spread just from 30 to 34 pixels and then travel 118 to the left. One finger
    // doing that would turn the page, so it is the second finger that must prevent it.
    QTest::touchEvent(window.get(), touch).move(0, {60, 300}).move(1, {94, 300});
    QTest::touchEvent(window.get(), touch).release(0, {60, 300}).release(1, {94, 300});
    test::drainEvents();
    EXPECT_EQ(a->currentIndex(), 1);
}

TEST_F(ImageAlbumTest, ClickingAPageOrEscapeCloses)
{
    OrvatImageAlbum *a = album(url("/1.png"));
    // The callback just counts, so the same album can be closed three times in three ways.
    clickAt({195, 400});
    EXPECT_EQ(closes, 1);
    pressKey(Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    click(a->closeButton());
    EXPECT_EQ(closes, 3);
}

TEST_F(ImageAlbumTest, SavesTheCurrentImageOnceAtATime)
{
    OrvatImageAlbum *a = album(url("/2.png"));
    QStringList saved;
    PendingResult gate;
    bool fail = false;
    // The lambda is no coroutine itself. It notes the address at once and passes on the task of
    // saveWhenOpened(), so nothing it captured by reference is needed through the lambda later.
    a->setSaveCallback([&](QString identity) -> QCoro::Task<> {
        saved << identity;
        return saveWhenOpened(gate, &fail);
    });

    pressKey(Qt::Key_S, Qt::ControlModifier);
    // The saving state is set within the key press, before any event is processed, so a second
    // request right behind it is already refused.
    EXPECT_TRUE(a->isSaving());
    clickAt({195, 400}, Qt::RightButton); // ignored while saving
    EXPECT_EQ(saved, QStringList{url("/2.png")});
    gate.complete();
    test::drainEvents();
    EXPECT_FALSE(a->isSaving());

    // A right click, a long press and Meta+S save too; a failure clears the state.
    fail = true;
    // A completed gate would not hold the next save back, so each save that has to be caught
    // running gets a new one.
    gate = PendingResult();
    clickAt({195, 400}, Qt::RightButton);
    gate.complete();
    test::drainEvents();
    EXPECT_FALSE(a->isSaving());
    gate = PendingResult();
    QTest::mousePress(current(a)->viewer(), Qt::LeftButton, {}, QPoint(195, 400));
    // 500 ms on the test clock make the press a long one, and the save starts before the button is
    // released.
    advance(500ms);
    QTest::mouseRelease(current(a)->viewer(), Qt::LeftButton, {}, QPoint(195, 400));
    gate.complete();
    test::drainEvents();
    pressKey(Qt::Key_S, Qt::MetaModifier);
    gate.complete();
    test::drainEvents();
    // The four are Ctrl+S, the right click after it, the long press and Meta+S. The right click
    // during the first save is not among them.
    EXPECT_EQ(saved.size(), 4);
    EXPECT_EQ(closes, 0); // a long press is no tap
}

TEST_F(ImageAlbumTest, AnImageThatCannotBeSavedGetsAToastInstead)
{
    OrvatImageAlbum *a = album(url("/1.png"));
    int calls = 0;
    a->setSaveCallback([&](QString) -> QCoro::Task<> {
        ++calls;
        return savedAtOnce();
    });
    // The check runs before the save callback: "/1.png" is refused with a toast and no call, while
    // the next page saves normally.
    a->setCanSave([&](const QString &identity) { return identity != url("/1.png"); });
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(toastText(), "此图片地址暂不支持保存");
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(calls, 1);
}

TEST_F(ImageAlbumTest, APageThatFailsOffersARetry)
{
    serveMissing("/1.png");
    OrvatImageAlbum *a = album(url("/1.png"), 1);
    // The same image widget survives the retry, so this pointer is still good for the last wait.
    OrvatNetworkImage *image = current(a)->image();
    ASSERT_TRUE(waitFor([&] { return image->state() == ImageLoadState::Failed; }));
    const auto labels = image->findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->text(), "图片暂时无法查看");
    ImageViewerTextButton *retry = image->findChild<ImageViewerTextButton *>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "重试");
    EXPECT_GE(retry->size().width(), 44);
    EXPECT_GE(retry->size().height(), 44);

    // The new answer must be in place before the click, because the click sends the request.
    servePng("/1.png", {100, 100});
    click(retry);
    EXPECT_EQ(closes, 0); // the retry is no tap on the page
    ASSERT_TRUE(waitFor([&] { return image->state() == ImageLoadState::Loaded; }));
}

TEST_F(ImageAlbumTest, PresentedFullScreenItClosesItself)
{
    QList<OrvatAlbumImage> list{{url("/1.png")}, {url("/2.png")}};
    // Built without the album() helper, since here present() has to place the album, size it to
    // the page and give it the focus.
    auto *a = new OrvatImageAlbum(list, url("/2.png"));
    a->setCloseCallback([this] { ++closes; });
    spawn(OrvatImageAlbum::present(page, a), QStringLiteral("test"));
    finishTransitions();
    ASSERT_EQ(layer->entries().size(), 1);
    EXPECT_EQ(a->geometry(), page->rect());
    pressKey(Qt::Key_Left);
    EXPECT_EQ(a->currentIndex(), 0);
    pressKey(Qt::Key_Escape);
    finishTransitions();
    // The callback runs once and does not remove anything, so the empty layer shows that the
    // presented album takes itself away.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(layer->entries().isEmpty());
}

} // namespace
} // namespace orvat
