/*
 * Tests a thumbnail that opens its image over the whole page when clicked. It checks what the
 * overlay shows, the ways it closes, and that its save button follows the state of a running save.
 * The thumbnail widget holds the link to its overlay: overlay() is null before opening and after
 * the closing transition has finished. Transitions therefore have to be run to their end before a
 * test looks at the result.
 */
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/image_viewer_buttons.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/image_viewer/orvat_zoomable_view.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/pending_result.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A save the test ends by hand.
struct ManualSave
{
    int calls = 0;
    bool fail = false;
    PendingResult pending;

    // The callback keeps a pointer to this object and writes to it, so the object has to stay in
    // place while the callback can still be called.
    OrvatImagePreview::SaveCallback callback()
    {
        return [this]() -> QCoro::Task<> {
            ++calls;
            // Each save gets a new result to wait for, so finish() ends the latest one, and a
            // second save is not released by the end of the first.
            pending = PendingResult();
            return waitFor(pending, &fail);
        };
    }
    // Static, so the running save depends on its own copy of `pending` and on the flag behind the
    // pointer. The flag is read at the end, which lets a test set it at any time before finish().
    static QCoro::Task<> waitFor(PendingResult pending, const bool *fail)
    {
        co_await pending;
        if (*fail)
            throw std::runtime_error("disk full");
    }
    void finish() { pending.complete(); }
};

class ImagePreviewTest : public test::ImageTestWindow
{
protected:
    OrvatImagePreview *preview(const QString &address)
    {
        auto *thumbnail = new QLabel("thumbnail");
        return place(new OrvatImagePreview(address, thumbnail), {20, 20, 120, 120});
    }
    // Returns null when the click opened nothing. Running the transition to its end puts the
    // overlay at its final place, so later clicks by position hit what they should.
    ImagePreviewOverlay *open(OrvatImagePreview *p)
    {
        click(p);
        finishTransitions();
        return p->overlay();
    }
};

TEST_F(ImagePreviewTest, ClickingTheThumbnailShowsTheImageFullScreenUntilClosed)
{
    servePng("/a.png", {800, 400});
    auto *field = place(new QLineEdit, {200, 20, 150, 30});
    // Gives the page a focused field, so that the check after opening can show that the overlay
    // takes the focus away from it.
    field->setFocus();
    OrvatImagePreview *p = preview(url("/a.png"));
    ImagePreviewOverlay *overlay = open(p);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(overlay->geometry(), page->rect());
    EXPECT_EQ(overlay->closeButton()->accessibleName(), "关闭");
    // No save callback was set, and without one the overlay has no save button at all. Tests that
    // save must set it and check for null.
    EXPECT_EQ(overlay->saveButton(), nullptr);
    ASSERT_TRUE(waitFor([&] { return overlay->image()->state() == ImageLoadState::Loaded; }));
    EXPECT_EQ(overlay->image()->fit(), ImageFit::Contain);

    click(overlay->closeButton());
    finishTransitions();
    EXPECT_EQ(p->overlay(), nullptr);
}

TEST_F(ImagePreviewTest, ABlankAddressWithoutAFullSizeWidgetOpensNothing)
{
    OrvatImagePreview *p = preview("  ");
    EXPECT_EQ(open(p), nullptr);
    EXPECT_TRUE(layer->entries().isEmpty());

    // The builder alone is enough to open the overlay, even though the address is still blank.
    p->setFullSizeBuilder([] { return new QLabel("full size"); });
    ImagePreviewOverlay *overlay = open(p);
    ASSERT_NE(overlay, nullptr);
    // The builder's widget replaces the network image, so image() is null for such a preview.
    EXPECT_EQ(overlay->image(), nullptr);
    // The text is read as a Qt property, which works on a plain QWidget pointer without a cast to
    // QLabel.
    EXPECT_EQ(overlay->viewer()->content()->property("text").toString(), "full size");
}

TEST_F(ImagePreviewTest, AClickBesideTheImageClosesAndOneOnItDoesNot)
{
    servePng("/wide.png", {800, 200});
    ImagePreviewOverlay *overlay = open(preview(url("/wide.png")));
    // The shape of the picture is known only once it is loaded, and what counts as beside it
    // depends on that shape.
    ASSERT_TRUE(waitFor([&] { return overlay->image()->state() == ImageLoadState::Loaded; }));
    // 390 wide, so the image is 390x97.5 in the middle of the 640-high page.
    clickAt({195, 320});
    finishTransitions();
    ASSERT_NE(overlay->parent(), nullptr);
    EXPECT_FALSE(overlay->isClosing());

    // The picture covers y from 320 - 48.75 to 320 + 48.75, so 271.25 to 368.75. The first click
    // at 320 was on it, and this one at 500 is below.
    clickAt({195, 500});
    // Asked before the transition is finished, while the overlay still exists.
    EXPECT_TRUE(overlay->isClosing());
}

TEST_F(ImagePreviewTest, TheBackActionClosesThePreviewFirst)
{
    // The address is not served here. The overlay opens and closes without waiting for its image.
    ImagePreviewOverlay *overlay = open(preview(url("/a.png")));
    ASSERT_NE(overlay, nullptr);
    pressKey(Qt::Key_Escape);
    finishTransitions();
    EXPECT_TRUE(layer->entries().isEmpty());
}

TEST_F(ImagePreviewTest, SavingShowsItsStateAndIgnoresASecondPress)
{
    OrvatImagePreview *p = preview(url("/a.png"));
    ManualSave save;
    p->setSaveCallback(save.callback());
    ImagePreviewOverlay *overlay = open(p);
    ImageViewerTextButton *button = overlay->saveButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "保存");

    click(button);
    EXPECT_EQ(button->text(), "保存中…");
    // The first save is still waiting for finish(), so this click must not reach the callback. The
    // call count below would be 2 otherwise.
    click(button);
    EXPECT_EQ(save.calls, 1);
    save.finish();
    test::drainEvents();
    EXPECT_EQ(button->text(), "保存");

    // A failing save clears the state too.
    save.fail = true;
    // The first save is over, so the click counts again. Its exception must end in the coroutine's
    // caller and leave the button usable, just like a success.
    click(button);
    EXPECT_TRUE(p->isSaving());
    save.finish();
    test::drainEvents();
    EXPECT_FALSE(p->isSaving());
    EXPECT_EQ(button->text(), "保存");
    EXPECT_EQ(save.calls, 2);
}

TEST_F(ImagePreviewTest, TheSaveButtonReadsItsLabelAndStillSaysSavingWhileItRuns)
{
    OrvatImagePreview *p = preview(url("/a.png"));
    ManualSave save;
    p->setSaveCallback(save.callback());
    // The label replaces the resting text alone. While a save runs, the button shows the same text
    // as with the default label.
    p->setSaveLabel(QStringLiteral("另存为图片"));
    ImagePreviewOverlay *overlay = open(p);
    ImageViewerTextButton *button = overlay->saveButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "另存为图片");
    click(button);
    EXPECT_EQ(button->text(), "保存中…");
    save.finish();
    test::drainEvents();
    EXPECT_EQ(button->text(), "另存为图片");
}

TEST_F(ImagePreviewTest, ThePreviewGoesWithItsPage)
{
    OrvatImagePreview *p = preview(url("/a.png"));
    ImagePreviewOverlay *overlay = open(p);
    ASSERT_NE(overlay, nullptr);
    // The overlay sits in the page's layer and not inside the thumbnail, so it has to be taken
    // away explicitly when the thumbnail goes. The `overlay` pointer must not be used from here
    // on.
    delete p;
    finishTransitions();
    EXPECT_TRUE(layer->entries().isEmpty());
}

} // namespace
} // namespace orvat
