/*
 * Tests a thumbnail that tries a small variant first, falls back to the original by itself, and
 * offers a retry once nothing is left to try. The tests steer this through the fixture's server,
 * where missing addresses fail and held requests stay open until the test answers them. The number
 * of requests per address shows what was really loaded again. New addresses clear both the
 * fallback flag and the attempt count.
 */
#include "app/components/common/image/orvat_image_retry_box.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/image/orvat_thumbnail_image.h"
#include "image_test_window.h"
#include "tests/app/services/media/test_images.h"
#include "tests/support/run_task.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

class ThumbnailImageTest : public test::ImageTestWindow
{
protected:
    OrvatThumbnailImage *thumbnail(const QString &preferred, const QString &original)
    {
        return place(new OrvatThumbnailImage(preferred, original), {20, 20, 120, 120});
    }
    // Hidden boxes are skipped, so a null result means that no retry is on offer, not that no box
    // exists. The tests rely on both answers.
    OrvatImageRetryBox *retryBox(OrvatThumbnailImage *t)
    {
        const auto boxes = t->findChildren<OrvatImageRetryBox *>();
        for (OrvatImageRetryBox *box : boxes) {
            if (box->isVisible())
                return box;
        }
        return nullptr;
    }
    // Repeated requests for a path are each counted, so a wrong reload shows up as a higher
    // number.
    int requestsOf(const QString &path) const { return int(server.requestedPaths().count(path)); }
};

TEST_F(ThumbnailImageTest, FallsBackToTheOriginalThenOffersARetry)
{
    serveMissing("/small.png");
    // Holding the original keeps its request open. Its arrival marks the moment the fallback
    // began, and the widget can be inspected in the middle of loading.
    server.hold("/original.png");
    OrvatThumbnailImage *t = thumbnail(url("/small.png"), url("/original.png"));
    EXPECT_EQ(t->shownAddress(), url("/small.png"));

    // The small variant fails: the original is loaded without user action,
    // and no retry box shows in between.
    ASSERT_TRUE(waitFor([&] { return server.heldCount() == 1; }));
    EXPECT_TRUE(t->preferredFailed());
    EXPECT_EQ(t->shownAddress(), url("/original.png"));
    EXPECT_EQ(retryBox(t), nullptr);
    EXPECT_EQ(t->image()->state(), ImageLoadState::Loading);

    // The original fails too: the retry box.
    server.held(0)->write(test::LoopbackHttpsServer::response(500, "busy"));
    server.held(0)->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return retryBox(t) != nullptr; }));
    OrvatImageRetryBox *box = retryBox(t);
    EXPECT_EQ(box->accessibleName(), "图片加载失败，点击重试");
    EXPECT_EQ(requestsOf("/small.png"), 1);

    // A click loads the original afresh.
    click(box);
    EXPECT_EQ(t->attempt(), 1);
    // An answered request keeps its place in the list, so the retry is the second one: the wait is
    // for a total of 2 and the answer goes to index 1.
    ASSERT_TRUE(server.waitForHeld(2));
    server.held(1)->write(test::cacheableImageResponse(test::pngBytes({300, 200})));
    server.held(1)->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return t->image()->state() == ImageLoadState::Loaded; }));
    EXPECT_EQ(requestsOf("/original.png"), 2);
    EXPECT_EQ(requestsOf("/small.png"), 1);
    // The picture is below the 480 pixel bound and comes through at its own size, not cut down to
    // the 120 pixel widget.
    EXPECT_EQ(t->image()->image().size(), QSize(300, 200));
    EXPECT_EQ(retryBox(t), nullptr);
}

TEST_F(ThumbnailImageTest, DecodesAtMost480PixelsAndFadesIn)
{
    servePng("/big.png", {1200, 600});
    OrvatThumbnailImage *t = thumbnail(url("/big.png"), QString());
    ASSERT_TRUE(waitFor([&] { return t->image()->state() == ImageLoadState::Loaded; }));
    // The longer side is cut from 1200 to 480, a factor of 0.4, which makes the height 240.
    EXPECT_EQ(t->image()->image().size(), QSize(480, 240));
    // This has to be read before advance(), since the fade stands still until then. 150 ms are
    // enough to complete it.
    EXPECT_LT(t->image()->imageOpacity(), 1.0);
    advance(std::chrono::milliseconds(150));
    EXPECT_EQ(t->image()->imageOpacity(), 1.0);
}

TEST_F(ThumbnailImageTest, WithoutADistinctOriginalAFailureGoesStraightToRetry)
{
    serveMissing("/only.png");
    struct Case
    {
        QString preferred;
        QString original;
    };
    const Case cases[] = {
        {"  ", url("/only.png")},             // no small variant
        {url("/only.png"), QString()},        // no original
        {url("/only.png"), url("/only.png")}, // the same image
    };
    for (const Case &c : cases) {
        OrvatThumbnailImage *t = thumbnail(c.preferred, c.original);
        ASSERT_TRUE(waitFor([&] { return retryBox(t) != nullptr; }));
        // The flag means that the original has taken over from the small variant. With one usable
        // address there is nothing to take over, so it stays false even though the load failed.
        EXPECT_FALSE(t->preferredFailed());
        delete t;
    }
}

TEST_F(ThumbnailImageTest, TheCallersErrorViewGetsTheRetry)
{
    serveMissing("/a.png");
    auto *t = new OrvatThumbnailImage(url("/a.png"), QString());
    std::function<void()> retry;
    t->setErrorBuilder([&](std::function<void()> r) {
        retry = std::move(r);
        return new QPushButton("重新加载");
    });
    place(t, {0, 0, 100, 100});
    // The builder hands over the retry function when the error view is built, so a filled `retry`
    // also tells that the load has failed.
    ASSERT_TRUE(waitFor([&] { return static_cast<bool>(retry); }));
    EXPECT_EQ(retryBox(t), nullptr);
    // The later check is relative to this count, so it holds however many requests the first load
    // took.
    const int before = requestsOf("/a.png");
    retry();
    ASSERT_TRUE(waitFor([&] { return requestsOf("/a.png") == before + 1; }));
    EXPECT_EQ(t->attempt(), 1);
    ASSERT_TRUE(waitFor([&] { return t->image()->state() == ImageLoadState::Failed; }));
}

TEST_F(ThumbnailImageTest, OtherAddressesStartOverWithTheSmallVariant)
{
    serveMissing("/small.png");
    serveMissing("/original.png");
    servePng("/small2.png", {40, 40});
    OrvatThumbnailImage *t = thumbnail(url("/small.png"), url("/original.png"));
    ASSERT_TRUE(waitFor([&] { return retryBox(t) != nullptr; }));
    // A retry stays with the original and does not go back to the small variant, so the flag is
    // still set and the attempt count is above 0. Both then have something to be reset from.
    t->retry();
    ASSERT_TRUE(t->preferredFailed());

    t->setAddresses(url("/small2.png"), url("/original.png"));
    EXPECT_FALSE(t->preferredFailed());
    EXPECT_EQ(t->attempt(), 0);
    EXPECT_EQ(t->shownAddress(), url("/small2.png"));
    ASSERT_TRUE(waitFor([&] { return t->image()->state() == ImageLoadState::Loaded; }));
}

TEST_F(ThumbnailImageTest, ALateFailureOfTheOldSmallVariantIsIgnored)
{
    server.hold("/small.png");
    servePng("/other.png", {40, 40});
    OrvatThumbnailImage *t = thumbnail(url("/small.png"), url("/original.png"));
    ASSERT_TRUE(server.waitForHeld(1));
    // The order matters: the addresses change while the old small variant is still waiting, and
    // its 404 arrives only afterwards.
    t->setAddresses(url("/other.png"), url("/original.png"));
    server.held(0)->write(test::LoopbackHttpsServer::response(404, "gone"));
    server.held(0)->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return t->image()->state() == ImageLoadState::Loaded; }));
    EXPECT_FALSE(t->preferredFailed());
    // If the old failure were taken for one of the new address, the widget would have fallen back
    // and asked for the original.
    EXPECT_EQ(requestsOf("/original.png"), 0);
}

TEST_F(ThumbnailImageTest, BlankAddressesShowNothing)
{
    OrvatThumbnailImage *t = thumbnail(" ", QString());
    // An address of spaces counts as none. The inner image object still exists, but it is hidden,
    // so no fallback box is drawn either.
    EXPECT_EQ(t->shownAddress(), QString());
    EXPECT_FALSE(t->image()->isVisible());
}

} // namespace
} // namespace orvat
