/*
 * Tests how a network image is fitted into its box, decoded, replaced by fallback content, faded
 * in and loaded again. Apart from the geometry table and the last test, each test tells the
 * fixture's server how to answer an address, places a widget in the fixture's window and runs the
 * event loop until the widget reaches an end state. The answer is set up before the widget is
 * placed, because placing it starts the load. Fades follow a clock that the test moves with
 * advance(), so opacities can be checked at chosen moments.
 */
#include "app/components/common/image/image_fit.h"
#include "app/components/common/image/offline_image_degraded.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image/sorvane_logo.h"
#include "app/components/common/image/sorvane_wordmark.h"
#include "framework/widgets/provider_scope.h"
#include "image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// Pure geometry, with no widget or server. Contain takes the smaller of 100/40 and 50/40, so 1.25:
// the image becomes 50x50 and the 50 spare pixels of width are split, giving x = 25. Cover takes
// the larger, 2.5: the image becomes 100x100 and hangs over by 50 in height, giving y = -25.
// Alignment decides where the spare or overhanging part goes, so Cover at the top starts at y = 0.
TEST(ImageFit, PlacesTheImageInItsBox)
{
    const QRectF box(0, 0, 100, 50);
    struct Case
    {
        ImageFit fit;
        Qt::Alignment alignment;
        QRectF expected;
    };
    // A 40x40 image in a 100x50 box.
    const Case cases[] = {
        {ImageFit::Fill, Qt::AlignCenter, {0, 0, 100, 50}},
        {ImageFit::Contain, Qt::AlignCenter, {25, 0, 50, 50}},
        {ImageFit::Contain, Qt::AlignLeft | Qt::AlignVCenter, {0, 0, 50, 50}},
        {ImageFit::Contain, Qt::AlignRight | Qt::AlignVCenter, {50, 0, 50, 50}},
        {ImageFit::Cover, Qt::AlignCenter, {0, -25, 100, 100}},
        {ImageFit::Cover, Qt::AlignTop | Qt::AlignHCenter, {0, 0, 100, 100}},
        {ImageFit::FitWidth, Qt::AlignCenter, {0, -25, 100, 100}},
        {ImageFit::FitHeight, Qt::AlignCenter, {25, 0, 50, 50}},
        {ImageFit::None, Qt::AlignCenter, {30, 5, 40, 40}},
        {ImageFit::ScaleDown, Qt::AlignCenter, {30, 5, 40, 40}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fittedImageRect(QSizeF(40, 40), box, c.fit, c.alignment), c.expected)
            << int(c.fit);
    }
    // ScaleDown acts like None for the 40x40 image above, which fits as it is, and like Contain
    // for this one: 50/400 is the smaller factor, so 400 becomes 50 on both sides.
    EXPECT_EQ(fittedImageRect(QSizeF(400, 400), box, ImageFit::ScaleDown), QRectF(25, 0, 50, 50));
}

// The side an image is decoded at for `logical` pixels of widget on a screen
// of `dpr`: device pixels rounded up to a multiple of 64.
int decodedSide(int logical, qreal dpr)
{
    const int device = int(std::ceil(logical * dpr));
    // Whole-number division does the rounding: 60 pixels at ratio 1 give (60 + 63) / 64 = 1, so
    // 64, and 100 give 163 / 64 = 2, so 128. An exact multiple stays as it is.
    return (device + 63) / 64 * 64;
}

class NetworkImageTest : public test::ImageTestWindow
{
protected:
    // The default box is 100x50, and the sizes and rectangles expected in the tests that omit the
    // geometry are worked out from it.
    OrvatNetworkImage *image(const QString &address, QRect geometry = {20, 20, 100, 50})
    {
        return place(new OrvatNetworkImage(address), geometry);
    }
    // A failed load counts as settled too, so callers that need the picture check the state or the
    // decoded size afterwards. Missing does not count, which is why the test that expects it waits
    // with a condition of its own.
    bool settled(OrvatNetworkImage *w)
    {
        return waitFor([w] {
            return w->state() == ImageLoadState::Loaded || w->state() == ImageLoadState::Failed;
        });
    }
};

TEST_F(NetworkImageTest, ShowsTheFallbackBoxWhileLoadingThenTheImageDecodedForItsSize)
{
    servePng("/a.png", {400, 400});
    OrvatNetworkImage *w = image(url("/a.png"));
    // The spy is connected while the load is still running, before settled() lets it finish, so
    // the one size report is caught.
    QSignalSpy sizes(w, &OrvatNetworkImage::imageSizeAvailable);
    EXPECT_EQ(w->state(), ImageLoadState::Loading);
    EXPECT_TRUE(w->showsFallbackBox());

    ASSERT_TRUE(settled(w));
    ASSERT_EQ(w->state(), ImageLoadState::Loaded);
    EXPECT_FALSE(w->showsFallbackBox());
    // Cover in 100x50: the square is decoded to cover 100 device pixels of
    // width (128 at a ratio of 1), whatever the screen's pixel ratio.
    const int side = decodedSide(100, w->devicePixelRatioF());
    EXPECT_EQ(w->image().size(), QSize(side, side));
    // The rectangle is in widget pixels, so unlike the decoded size it does not change with the
    // screen's ratio.
    EXPECT_EQ(w->imageRect(), QRectF(0, -25, 100, 100));
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes.at(0).at(0).toSize(), QSize(side, side));
}

TEST_F(NetworkImageTest, GivenDecodeAndDiskCacheSizesBoundTheImage)
{
    servePng("/a.png", {1000, 500});
    OrvatNetworkImage *w = image(url("/a.png"));
    // A side of 0 sets no bound. The width of 300 alone would give 300x150, then the height of 100
    // for the disk cache cuts that to 200x100, so the tighter bound wins and the shape is kept.
    w->setDecodeSize(QSize(300, 0));
    w->setDiskCacheMaxSize(QSize(0, 100));
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w->image().size(), QSize(200, 100));
}

TEST_F(NetworkImageTest, DecodesAgainOnlyWhenTheWidgetGrows)
{
    servePng("/a.png", {1000, 1000});
    OrvatNetworkImage *w = image(url("/a.png"), {0, 0, 60, 60});
    const qreal dpr = w->devicePixelRatioF();
    ASSERT_TRUE(settled(w));
    // At a ratio of 1 this is 64, and the later growth to 200 asks for 256, so the two decodes can
    // be told apart by their width.
    const QSize small(decodedSide(60, dpr), decodedSide(60, dpr));
    EXPECT_EQ(w->image().size(), small);

    w->resize(40, 40);
    test::drainEvents();
    EXPECT_EQ(w->image().size(), small);

    // The state stays Loaded throughout the second decode, so settled() would return at once here.
    // The wait has to look at the width instead.
    w->resize(200, 200);
    EXPECT_EQ(w->state(), ImageLoadState::Loaded); // the small one stays meanwhile
    ASSERT_TRUE(waitFor([&] { return w->image().width() == decodedSide(200, dpr); }));
}

TEST_F(NetworkImageTest, MovingToASharperScreenDecodesTheImageAgain)
{
    // Needs screens of two pixel ratios (the HiDPI run of these tests has them).
    QScreen *standard = nullptr;
    QScreen *sharp = nullptr;
    // Ratios between 1 and 2 are passed over because they need not change the decoded size: at
    // 1.05 a side of 60 is 63 device pixels, which still rounds up to 64.
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == 1.0)
            standard = screen;
        else if (screen->devicePixelRatio() >= 2.0)
            sharp = screen;
    }
    // The skip leaves the test body, so the code below can use both screens without checking for
    // null.
    if (!standard || !sharp)
        GTEST_SKIP() << "needs a screen at ratio 1 and one at 2 or more";

    servePng("/a.png", {1000, 1000});
    window->setScreen(standard);
    test::drainEvents();
    OrvatNetworkImage *w = image(url("/a.png"), {0, 0, 60, 60});
    ASSERT_TRUE(settled(w));
    // 60 pixels give 64 at ratio 1 and 128 at ratio 2, so the move to the sharp screen must show
    // as a larger width.
    ASSERT_EQ(w->image().width(), decodedSide(60, 1.0));

    window->setScreen(sharp);
    test::drainEvents();
    ASSERT_EQ(w->devicePixelRatioF(), sharp->devicePixelRatio());
    EXPECT_EQ(w->state(), ImageLoadState::Loaded) << "the blurry image stays meanwhile";
    ASSERT_TRUE(
        waitFor([&] { return w->image().width() == decodedSide(60, sharp->devicePixelRatio()); }));

    // Back on the standard screen the sharp image is good enough.
    window->setScreen(standard);
    test::drainEvents();
    EXPECT_EQ(w->image().width(), decodedSide(60, sharp->devicePixelRatio()));
}

TEST_F(NetworkImageTest, MissingAndFailedImagesShowTheErrorWidgetElseThePlaceholderElseTheBox)
{
    serveMissing("/gone.png");
    enum class Given { Nothing, Placeholder, Both };
    // A blank address, a scheme other than HTTP and an address the server lacks are each tried
    // with all three sets of widgets, nine cases in total.
    for (const QString &address :
         {QString(" "), QString("ftp://x.example/a.png"), url("/gone.png")}) {
        for (const Given given : {Given::Nothing, Given::Placeholder, Given::Both}) {
            SCOPED_TRACE(address.toStdString() + " / " + std::to_string(int(given)));
            auto *w = new OrvatNetworkImage(address);
            auto *placeholder = given != Given::Nothing ? new QLabel("placeholder") : nullptr;
            auto *error = given == Given::Both ? new QLabel("error") : nullptr;
            w->setPlaceholder(placeholder);
            w->setErrorWidget(error);
            // Connected before the widget is placed, so a failure reported during placement is
            // counted as well.
            QSignalSpy failed(w, &OrvatNetworkImage::loadFailed);
            place(w, {0, 0, 80, 80});
            ASSERT_TRUE(waitFor([w] {
                return w->state() == ImageLoadState::Failed ||
                       w->state() == ImageLoadState::Missing;
            }));
            // A failed load is reported exactly once, while a missing image is a state without a
            // failure signal.
            EXPECT_EQ(failed.size(), w->state() == ImageLoadState::Failed ? 1 : 0);
            EXPECT_EQ(w->showsFallbackBox(), given == Given::Nothing);
            if (placeholder) {
                EXPECT_EQ(placeholder->isVisible(), given == Given::Placeholder);
            }
            if (error) {
                EXPECT_TRUE(error->isVisible());
            }
            // Each case removes its widget so that the next one starts with nothing but its own in
            // the window.
            delete w;
        }
    }
}

TEST_F(NetworkImageTest, TheFallbackBoxLeavesOutItsGlyphWhileImagesAreDegraded)
{
    OrvatNetworkImage *w = image(QString());
    test::drainEvents();
    EXPECT_EQ(w->fallbackGlyph(), FallbackGlyph::Shown);
    // The test changes the shared provider state and never touches the widget, so the glyph can
    // only follow if the widget watches that state. The events must be drained before the change
    // shows.
    window->container().read(offlineImageDegradedProvider.notifier()).setState(true);
    test::drainEvents();
    EXPECT_EQ(w->fallbackGlyph(), FallbackGlyph::Hidden);
    window->container().read(offlineImageDegradedProvider.notifier()).setState(false);
    test::drainEvents();
    EXPECT_EQ(w->fallbackGlyph(), FallbackGlyph::Shown);
}

TEST_F(NetworkImageTest, FadesFromThePlaceholderOnTheImageClockButNotFromMemory)
{
    servePng("/a.png", {64, 64});
    auto *placeholder = new QLabel("loading");
    auto *w = new OrvatNetworkImage(url("/a.png"));
    // The first time is the image's fade in and the second the placeholder's fade out. The
    // placeholder therefore outlasts the moment when the image is fully opaque.
    w->setFade(ImageFade{120ms, 300ms});
    w->setPlaceholder(placeholder);
    place(w, {0, 0, 64, 64});
    // Waiting for the load does not move the fade clock, so the opacity is still exactly 0
    // afterwards.
    ASSERT_TRUE(waitFor([w] { return w->state() == ImageLoadState::Loaded; }));
    EXPECT_EQ(w->imageOpacity(), 0.0);
    EXPECT_TRUE(placeholder->isVisible());

    advance(60ms);
    EXPECT_GT(w->imageOpacity(), 0.0);
    EXPECT_LT(w->imageOpacity(), 1.0);
    // The clock is now at 140 ms, past the 120 ms fade plus one frame of 16 ms. The last step
    // below brings it to 320 ms, past 300 plus 16 for the placeholder.
    advance(80ms); // frames come every 16 ms
    EXPECT_EQ(w->imageOpacity(), 1.0);
    EXPECT_TRUE(placeholder->isVisible()); // still fading out
    advance(180ms);
    EXPECT_FALSE(placeholder->isVisible());

    // The same image again comes from memory: on screen at once.
    auto *again = new OrvatNetworkImage(url("/a.png"));
    again->setFade(ImageFade{120ms, 300ms});
    place(again, {0, 0, 64, 64});
    // There is no wait between placing and checking, so an image from memory has to be Loaded
    // within the call that places it.
    EXPECT_EQ(again->state(), ImageLoadState::Loaded);
    EXPECT_EQ(again->imageOpacity(), 1.0);
}

TEST_F(NetworkImageTest, ANewAddressDropsTheOldImage)
{
    servePng("/a.png", {64, 64}, Qt::red);
    // The held request stays unanswered, which keeps the widget in Loading while the test looks at
    // what it shows.
    server.hold("/b.png");
    OrvatNetworkImage *w = image(url("/a.png"));
    ASSERT_TRUE(settled(w));
    w->setAddress(url("/b.png"));
    EXPECT_EQ(w->state(), ImageLoadState::Loading);
    EXPECT_TRUE(w->image().isNull());
    EXPECT_TRUE(w->showsFallbackBox());
}

TEST_F(NetworkImageTest, PackagedBrandImagesLoadFromTheResources)
{
    auto *logo = place(new SorvaneLogo, {10, 10, 80, 80});
    auto *wordmark = place(new SorvaneWordmark(123), {10, 100, 123, 28});
    ASSERT_TRUE(settled(logo));
    ASSERT_TRUE(settled(wordmark));
    EXPECT_EQ(logo->state(), ImageLoadState::Loaded);
    EXPECT_EQ(wordmark->state(), ImageLoadState::Loaded);
    EXPECT_EQ(logo->size(), QSize(80, 80));
    EXPECT_EQ(wordmark->size(), QSize(123, 28));
    EXPECT_EQ(logo->accessibleName(), "Sorvane");
    // An empty request list proves that neither image went through the network.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST(NetworkImageOutsideAScope, FailsQuietlyToTheFallbackBox)
{
    // This widget has no parent, so there is no provider scope above it to load with. It must
    // still end in an ordinary Failed state after one round of events.
    OrvatNetworkImage w(QStringLiteral("https://cdn.example.com/a.png"));
    w.resize(40, 40);
    w.show();
    test::drainEvents();
    EXPECT_EQ(w.state(), ImageLoadState::Failed);
    EXPECT_TRUE(w.showsFallbackBox());
}

} // namespace
} // namespace orvat
