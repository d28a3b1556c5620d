/*
 * Tests the image preview opened from a message, mainly how saving from it is asked for and
 * reported. The fixture gives the viewer a HeldSave in place of a real save and gathers its toast
 * signals in a list. A click on the save button reaches HeldSave, which records the arguments and
 * suspends. finishSave() then supplies success, cancellation or an exception, and the test
 * compares the toasts that follow. Pictures come either from the test window's server or from a
 * local file.
 */
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/image_viewer_buttons.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/image_viewer/orvat_zoomable_view.h"
#include "app/components/conversation/links/message_image_preview.h"
#include "app/services/media/attachment_errors.h"
#include "framework/routing/pending_result.h"
#include "tests/app/components/common/image/image_test_window.h"

#include <QImage>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A save the test answers by hand; it records what it was asked.
struct HeldSave
{
    QStringList names;
    QList<AttachmentKind> kinds;
    QStringList urls;
    QStringList localPaths;
    PendingResult pending;
    // Keeps a handle to each save ever asked, since pending only refers to the latest one.
    QList<PendingResult> asked;

    // A save never answered would keep its coroutine suspended for ever.
    void failUnanswered()
    {
        for (PendingResult &save : asked)
            save.complete(std::make_exception_ptr(std::runtime_error("the test ended")));
    }

    ChatImageSave save()
    {
        return
            [this](QString name, AttachmentKind kind, QString url, SaveAttachmentOptions options) {
                names.append(name);
                kinds.append(kind);
                urls.append(url);
                localPaths.append(options.localPath);
                // Each call gets a fresh pending value. Reusing the old one would hand the second
                // save the answer already given to the first.
                pending = PendingResult();
                asked.append(pending);
                return waitFor(pending);
            };
    }
    static QCoro::Task<bool> waitFor(PendingResult pending)
    {
        const std::any value = co_await pending;
        // An exception travels as an ordinary value and is thrown again here, so the viewer sees a
        // save that failed. A value that is neither an exception nor a bool counts as false, the
        // same as a cancelled dialog.
        if (const auto *error = std::any_cast<std::exception_ptr>(&value))
            std::rethrow_exception(*error);
        co_return resultAs<bool>(value).value_or(false);
    }
};

class MessageImagePreviewTest : public test::ImageTestWindow
{
protected:
    void SetUp() override
    {
        ImageTestWindow::SetUp();
        // The save callback points into held, a member of this fixture, so the viewer must not
        // call it after the fixture is gone.
        viewer = new MessageImagePreview(held.save(), clockRef(), page);
        QObject::connect(viewer, &MessageImagePreview::toast, viewer,
                         [this](const QString &text) { toasts.append(text); });
    }
    std::shared_ptr<Clock> clockRef()
    {
        // An aliasing pointer with an empty owner: it refers to the fixture's clock but never
        // deletes it.
        return std::shared_ptr<Clock>(std::shared_ptr<void>(), &clock);
    }
    ImagePreviewOverlay *openRemote()
    {
        EXPECT_TRUE(viewer->open(page, {url(QStringLiteral("/big.png")), QString()}));
        finishTransitions();
        return viewer->current() ? viewer->current()->overlay() : nullptr;
    }
    void finishSave(std::any value)
    {
        // Only the latest save is answered; the events are then drained so that its toast has
        // arrived before the test looks.
        held.pending.complete(std::move(value));
        test::drainEvents();
    }

    void TearDown() override
    {
        // Held saves are ended before the base class tears down, not after.
        held.failUnanswered();
        ImageTestWindow::TearDown();
    }

    HeldSave held;
    MessageImagePreview *viewer = nullptr;
    QStringList toasts;
};

TEST_F(MessageImagePreviewTest, TheOneEntrySavesUnderTheImageKindAndSaysHowItWent)
{
    servePng(QStringLiteral("/big.png"), {64, 48});
    ImagePreviewOverlay *overlay = openRemote();
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(overlay->saveButton(), nullptr);
    EXPECT_EQ(overlay->saveButton()->text(), QStringLiteral("另存为图片"));

    // The four answers cover each path: success has a fixed toast, cancelling says nothing, an
    // AttachmentStateException shows its own text, and any other exception gets the general
    // failure text.
    struct Case
    {
        const char *name;
        std::any answer;
        QStringList toasts;
    };
    const Case cases[] = {
        {"saved", true, {QStringLiteral("已保存")}},
        {"dialog cancelled", false, {}},
        {"own failure",
         std::make_exception_ptr(AttachmentStateException(kAttachmentTooLargeText)),
         {QStringLiteral("图片超过保存大小限制")}},
        {"anything else",
         std::make_exception_ptr(std::runtime_error("socket")),
         {QStringLiteral("保存失败，请检查网络及相册权限")}},
    };
    // Read before the first click because the suggested name carries the clock's milliseconds: at
    // 5000 it would be "image-5000.jpg".
    const qint64 firstSave = clock.epochMillis();
    for (const Case &c : cases) {
        toasts.clear();
        click(overlay->saveButton());
        finishSave(c.answer);
        EXPECT_EQ(toasts, c.toasts) << c.name;
    }
    ASSERT_EQ(held.names.size(), 4);
    // The kit takes the real extension from the bytes when told it is an image.
    EXPECT_EQ(held.names.first(), QStringLiteral("image-%1.jpg").arg(firstSave));
    EXPECT_EQ(held.kinds.first(), AttachmentKind::Image);
    EXPECT_EQ(held.urls.first(), url(QStringLiteral("/big.png")));
    // A failed save leaves the viewer open.
    EXPECT_EQ(viewer->current()->overlay(), overlay);
}

TEST_F(MessageImagePreviewTest, NothingIsSaidOnceTheViewerClosed)
{
    servePng(QStringLiteral("/big.png"), {64, 48});
    ImagePreviewOverlay *overlay = openRemote();
    ASSERT_NE(overlay, nullptr);
    // The save is still waiting when Escape closes the viewer, so the success that follows has
    // nobody to tell.
    click(overlay->saveButton());
    pressKey(Qt::Key_Escape);
    finishTransitions();
    EXPECT_EQ(viewer->current(), nullptr);
    finishSave(true);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(MessageImagePreviewTest, AnUploadingPictureIsShownFromItsFile)
{
    const QString path = cacheDir.filePath(QStringLiteral("picked.png"));
    QImage picked(40, 30, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is written.
    picked.fill(Qt::darkGreen);
    ASSERT_TRUE(picked.save(path));
    // The remote address is empty, so the local path is used. The blanks around it must be
    // trimmed: the save below has to receive the bare path.
    ASSERT_TRUE(viewer->open(page, {QString(), QStringLiteral("  ") + path + QStringLiteral(" ")}));
    finishTransitions();
    ImagePreviewOverlay *overlay = viewer->current()->overlay();
    ASSERT_NE(overlay, nullptr);
    auto *local = overlay->findChild<LocalMessageImage *>();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->hasImage());
    click(overlay->saveButton());
    EXPECT_EQ(held.localPaths.value(0), path);

    // A file that is no picture draws nothing, and nothing at all opens nothing.
    EXPECT_FALSE(LocalMessageImage(cacheDir.filePath(QStringLiteral("missing.png")),
                                   LocalMessageImage::Fit::cover)
                     .hasImage());
    // An address made only of blanks counts as no address, so open() has nothing to show and
    // returns false.
    EXPECT_FALSE(viewer->open(page, {QStringLiteral(" "), QString()}));
}

} // namespace
} // namespace orvat
