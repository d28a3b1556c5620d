/*
 * Builds poster canvases from share links and checks which hero picture each loads, at what size
 * it is decoded, and what a screen reader finds. The fixture turns a target type and a
 * presentation object into a ShareLink through its JSON form and places a canvas for it in a test
 * window. Pictures come from a local server and arrive later, so the tests wait for the canvas or
 * the loader before they look at the hero. The accessibility test compares what is reported with
 * the place of the code on the canvas.
 */
#include "app/components/share_poster/share_poster_canvas.h"
#include "tests/app/components/common/image/image_test_window.h"

#include <QAccessible>
#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

const QString kUrl =
    QStringLiteral("https://share.example.com/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");

class SharePosterCanvasTest : public test::ImageTestWindow
{
protected:
    // The link goes through fromJson(), so the tests use the field names of the service's reply.
    // The default size is 360 x 480, the width that the code's size is measured against below.
    SharePosterCanvas *show(const QString &type, json presentation, QSize size = {360, 480})
    {
        const ShareLink link =
            ShareLink::fromJson(json{{"share_id", 7},
                                     {"share_url", kUrl.toStdString()},
                                     {"presentation", std::move(presentation)},
                                     {"app_target", {{"type", type.toStdString()}, {"id", 42}}}});
        return place(new SharePosterCanvas(window->container(), link), QRect({10, 10}, size));
    }
};

// Looks at direct children only and returns null when none has exactly this name.
QAccessibleInterface *childNamed(QAccessibleInterface *parent, const QString &name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        if (child && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

} // namespace

TEST_F(SharePosterCanvasTest, HeroesComeThroughTheLoaderAtTheirDecodeSizes)
{
    // The pictures differ in colour and shape so that a mix-up shows. Covering 256 x 256 with the
    // 600 x 400 avatar scales it by 0.64 to 384 x 256, whereas the 2400 x 1200 image would become
    // 512 x 256.
    servePng(QStringLiteral("/face.png"), {600, 400}, QColor(0xC0, 0x30, 0x30));
    servePng(QStringLiteral("/cover.png"), {1600, 900}, QColor(0x30, 0x30, 0xC0));
    servePng(QStringLiteral("/wide.png"), {2400, 1200});

    SharePosterCanvas *creator =
        show(QStringLiteral("creator"),
             {{"title", "林间"},
              {"image_url", url(QStringLiteral("/wide.png")).toStdString()},
              {"avatar_url", url(QStringLiteral("/face.png")).toStdString()}});
    SharePosterCanvas *post =
        show(QStringLiteral("post"),
             {{"title", "湖边"}, {"image_url", url(QStringLiteral("/cover.png")).toStdString()}});
    // Both canvases load at the same time, so the wait covers both before either hero is read.
    ASSERT_TRUE(waitFor([&] { return creator->heroLoaded() && post->heroLoaded(); }));

    // The avatar, not the image, covering 256 x 256.
    EXPECT_EQ(creator->content().hero.size(), QSize(384, 256));
    // The size alone doesn't prove the source; the red pixel shows that the avatar was drawn and
    // not another picture.
    EXPECT_EQ(creator->content().hero.pixelColor(10, 10), QColor(0xC0, 0x30, 0x30));
    // The post's hero is fitted to a width of 1080: 900 * 1080 / 1600 = 607.5, rounded up to 608.
    EXPECT_EQ(post->content().hero.size(), QSize(1080, 608));
}

TEST_F(SharePosterCanvasTest, AFailedOrMissingHeroLeavesTheHeroEmpty)
{
    serveMissing(QStringLiteral("/gone.png"));
    SharePosterCanvas *failed =
        show(QStringLiteral("post"),
             {{"title", "t"}, {"image_url", url(QStringLiteral("/gone.png")).toStdString()}});
    SharePosterCanvas *placeholder =
        show(QStringLiteral("creator"),
             {{"title", "t"}, {"avatar_url", url(QStringLiteral("/gone.png")).toStdString()}});
    // heroLoaded() stays false after a failure and can't serve as a signal, so the test waits
    // until the loader has nothing pending.
    ASSERT_TRUE(waitFor([&] { return loader->pendingCount() == 0; }));
    EXPECT_FALSE(failed->heroLoaded());
    EXPECT_FALSE(placeholder->heroLoaded());
    EXPECT_EQ(server.requestedPaths().count(QStringLiteral("/gone.png")), 1)
        << "a placeholder hero loads nothing";
}

TEST_F(SharePosterCanvasTest, AssistiveTechnologySeesTheTitleAndTheCode)
{
    // Smaller than the default on purpose, so that a code drawn at a fixed size would fail the
    // width check.
    SharePosterCanvas *canvas = show(QStringLiteral("post"), {{"title", "周末去湖边"}}, {268, 357});
    QAccessibleInterface *poster = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->role(), QAccessible::Graphic);
    EXPECT_EQ(poster->text(QAccessible::Name), QStringLiteral("周末去湖边"));

    // The code's accessible name carries the whole link, so it can be found by the address it
    // encodes.
    QAccessibleInterface *code = childNamed(poster, QStringLiteral("share-poster-qr:") + kUrl);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->role(), QAccessible::Graphic);
    // The code's square, scaled with the preview (82 of 360 wide).
    const QRect square = code->rect();
    // 82 * 268 / 360 is about 61.04. The tolerance of one pixel allows for rounding to whole
    // pixels.
    EXPECT_NEAR(square.width(), 82.0 * 268 / 360, 1.0);
    // Accessible rectangles are in screen coordinates, so these two can be compared directly. The
    // widget's geometry below is relative to the canvas, as qrRect() is.
    EXPECT_TRUE(poster->rect().contains(square));
    EXPECT_EQ(canvas->findChild<QWidget *>(QStringLiteral("share-poster-qr:") + kUrl)->geometry(),
              canvas->qrRect());
}
