// Renders the image widgets in each state for a person to look at (written to
// SORVANE_TEST_OUTPUT_DIR at 1x and 2x); the checks only make sure each state
// was reached before the picture was taken.
#include "app/components/common/image/offline_image_degraded.h"
#include "app/components/common/image/orvat_image_fallback_box.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image/orvat_thumbnail_image.h"
#include "app/components/common/image/sorvane_logo.h"
#include "app/components/common/image/sorvane_wordmark.h"
#include "app/components/common/image_viewer/image_album_page.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_album.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/constants/optimized_image_assets.h"
#include "framework/async/spawn.h"
#include "image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/services/media/test_images.h"
#include "tests/support/run_task.h"

#include <QDirIterator>
#include <QLabel>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A save callback that finishes at once and writes nothing, so the preview can be shown with
// saving set up.
QCoro::Task<> nothingToSave()
{
    co_return;
}

class ImageSnapshotTest : public test::ImageTestWindow
{
protected:
    void serveScene(const QString &path, QSize size)
    {
        server.serve(path, test::cacheableImageResponse(test::scenicPngBytes(size)));
    }
    QLabel *caption(const QString &text, QRect geometry)
    {
        auto *label = place(new QLabel(text), geometry);
        label->setStyleSheet(QStringLiteral("color: #6C726E; font-size: 12px;"));
        return label;
    }
    // Waits for Loaded only. An image that ends up Failed keeps this waiting for the whole time
    // limit before it returns false.
    bool loaded(OrvatNetworkImage *image)
    {
        return waitFor([image] { return image->state() == ImageLoadState::Loaded; });
    }
};

TEST_F(ImageSnapshotTest, States)
{
    // One path for each outcome: a picture, a 404 and a request held open so that its image stays
    // in the loading state. They are set up before the widgets that ask for them exist.
    serveScene("/scene.png", {600, 400});
    serveMissing("/missing.png");
    server.hold("/slow.png");

    // Three columns of 110 with gaps of 14 start at 16, 140 and 264. The last ends at 374, which
    // leaves 16 on the right of the 390-wide window.
    caption("加载中", {16, 12, 100, 16});
    place(new OrvatNetworkImage(url("/slow.png")), {16, 32, 110, 110});
    caption("已加载", {140, 12, 100, 16});
    auto *shown = place(new OrvatNetworkImage(url("/scene.png")), {140, 32, 110, 110});
    caption("加载失败", {264, 12, 100, 16});
    auto *failed = place(new OrvatNetworkImage(url("/missing.png")), {264, 32, 110, 110});

    caption("缩略图重试", {16, 160, 110, 16});
    auto *thumb =
        place(new OrvatThumbnailImage(url("/missing.png"), QString()), {16, 180, 110, 110});
    caption("头像", {140, 160, 110, 16});
    auto *avatar = place(new OrvatNetworkImage("assets/images/avatar/avatar_spirit_beast_02.webp"),
                         {140, 180, 72, 72});
    caption("加载指示", {264, 160, 110, 16});
    auto *spinnerBox = place(new QWidget, {264, 180, 110, 110});
    // A white spinner would hardly show on the light page.
    spinnerBox->setStyleSheet(QStringLiteral("background: black;"));
    auto *spinner = new OrvatImageSpinner(Qt::white, 20, spinnerBox);
    spinner->setGeometry(spinnerBox->rect());
    spinner->show();

    caption("品牌", {16, 310, 100, 16});
    auto *logo = place(new SorvaneLogo, {16, 330, 80, 80});
    auto *wordmark = place(new SorvaneWordmark(160), {112, 356, 160, 36});
    caption("横幅", {16, 430, 100, 16});
    auto *banner =
        place(new OrvatNetworkImage("assets/images/figma/home_banner.png"), {16, 450, 358, 157});

    // The image for "/slow.png" is not waited for, as it is meant to be still loading in the
    // picture.
    ASSERT_TRUE(loaded(shown));
    ASSERT_TRUE(waitFor([&] { return failed->state() == ImageLoadState::Failed; }));
    ASSERT_TRUE(waitFor([&] { return thumb->image()->state() == ImageLoadState::Failed; }));
    ASSERT_TRUE(loaded(avatar));
    ASSERT_TRUE(loaded(logo));
    ASSERT_TRUE(loaded(wordmark));
    ASSERT_TRUE(loaded(banner));
    // Loads finish in real time, but the image clock moves only when advanced. Advancing after the
    // last load gives every loaded image the same 250 ms for its transition.
    advance(std::chrono::milliseconds(250));
    test::saveSnapshots(*window, "images_states");

    // Changes the provider inside this window's own container, so other tests do not see it. The
    // events are drained so the widgets can react before the glyph is checked.
    window->container().read(offlineImageDegradedProvider.notifier()).setState(true);
    test::drainEvents();
    ASSERT_EQ(failed->fallbackGlyph(), FallbackGlyph::Hidden);
    test::saveSnapshots(*window, "images_states_degraded");
}

TEST_F(ImageSnapshotTest, PackagedArtwork)
{
    // Every image the app carries, through the widget screens use: each must
    // decode (WebP included) and is laid out here for a look at the set.
    const QString root = OptimizedImageAssets::resourcePath(QStringLiteral("assets/images"));
    QStringList paths;
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths << files.next().mid(2); // without ":/"
    // QDirIterator promises no order; sorting keeps each image at the same place in the grid from
    // run to run.
    paths.sort();
    // With a wrong or empty root the loops below would pass without checking anything.
    ASSERT_GE(paths.size(), 20);

    constexpr int tile = 70;
    constexpr int gap = 6;
    QList<OrvatNetworkImage *> images;
    // Five tiles to a row: 6 + 5 * 76 = 386 fits the width of 390. Image 7, for example, goes to
    // column 2 of row 1, at x = 6 + 2 * 76 = 158 and y = 6 + 76 = 82.
    for (int i = 0; i < paths.size(); ++i) {
        auto *image = new OrvatNetworkImage(paths.at(i));
        image->setFit(ImageFit::Contain);
        images << place(image,
                        {gap + (i % 5) * (tile + gap), gap + (i / 5) * (tile + gap), tile, tile});
    }
    // Waiting starts once all tiles are placed, so the loads can overlap.
    for (int i = 0; i < images.size(); ++i)
        EXPECT_TRUE(loaded(images.at(i))) << paths.at(i).toStdString();
    advance(std::chrono::milliseconds(250));
    test::saveSnapshots(*window, "images_packaged_artwork");
}

TEST_F(ImageSnapshotTest, Preview)
{
    serveScene("/photo.png", {1200, 800});
    auto *thumb = new OrvatThumbnailImage(url("/photo.png"), QString());
    auto *preview = place(new OrvatImagePreview(url("/photo.png"), thumb), {16, 16, 120, 120});
    preview->setSaveCallback(&nothingToSave);
    ASSERT_TRUE(loaded(thumb->image()));
    click(preview);
    // Lets the opening transition end, so the overlay is fully in place for the pictures.
    finishTransitions();
    ASSERT_NE(preview->overlay(), nullptr);
    OrvatNetworkImage *image = preview->overlay()->image();
    // Must come before the wait for the overlay's image, or the loading state would be missed.
    test::saveSnapshots(*window, "images_preview_loading");
    ASSERT_TRUE(loaded(image));
    finishTransitions();
    test::saveSnapshots(*window, "images_preview");
}

TEST_F(ImageSnapshotTest, Album)
{
    serveScene("/1.png", {800, 1000});
    serveScene("/2.png", {1000, 700});
    serveMissing("/3.png");
    QList<OrvatAlbumImage> images{{url("/1.png")}, {url("/2.png")}, {url("/3.png")}};
    // The second argument picks the starting image by address: "/2.png" is at index 1, which is
    // why page(1) is the one to wait for.
    auto *album = place(new OrvatImageAlbum(images, url("/2.png")), page->rect());
    ASSERT_TRUE(loaded(album->page(1)->image()));
    finishTransitions();
    test::saveSnapshots(*window, "images_album");

    // Index 2 is the address that answers 404.
    album->moveTo(2);
    ASSERT_TRUE(
        waitFor([&] { return album->page(2)->image()->state() == ImageLoadState::Failed; }));
    test::saveSnapshots(*window, "images_album_failed");
}

} // namespace
} // namespace orvat
