/*
 * Builds share links from small JSON documents and checks each stage that turns one into a poster:
 * the metric line, the theme, the hero choice, the layout, the painted pixels and the encoded PNG.
 * The rule tests call the pure functions directly, while the painting tests go through
 * SharePosterContent and inspect pixels. The code on the poster is checked by scanning it back
 * with ZXing and comparing the text with the link's URL. No test downloads an image: where a hero
 * picture is needed, a plain coloured one is handed in.
 */
#include "app/components/share_poster/share_poster_renderer.h"
#include "app/services/media/qr_image_saver.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

// text() as UTF-8.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Mixed case and the underscore fall outside the QR alphanumeric set, so these 71 characters need
// byte mode. Comparing scans with this exact text would also reveal a change of letter case.
const QString kUrl =
    QStringLiteral("https://share.example.com/s/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde");

// Goes through ShareLink::fromJson rather than filling fields, so every test also depends on the
// parsing of the server's shape. The defaults give a public post; tests vary the type to change
// theme, hero and metrics, and the mode to restrict the link.
ShareLink linkOf(json presentation, const QString &type = QStringLiteral("post"),
                 const QString &mode = QStringLiteral("public"))
{
    return ShareLink::fromJson(json{{"share_id", 7},
                                    {"share_url", kUrl.toStdString()},
                                    {"disclosure_mode", mode.toStdString()},
                                    {"presentation", std::move(presentation)},
                                    {"app_target", {{"type", type.toStdString()}, {"id", 42}}}});
}

// Returns the text of each valid code found, so comparing with a one-element list demands exactly
// one readable code, not merely that the right one is among them.
QStringList scanned(const QImage &image)
{
    // ZXing gets one brightness byte per pixel. The view only points into this buffer, so the
    // converted image must stay alive until the scan is over.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The stride has to be passed because QImage pads each row to a multiple of four bytes; a row
    // of 1081 grey pixels would take 1084.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    QStringList texts;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The poster painted at `scale`, as the PNG would be before encoding.
QImage painted(const SharePosterContent &content, int scale = 1)
{
    QImage image(kSharePosterSize * scale, QImage::Format_RGB32);
    // Magenta marks pixels the painter never touched, which lets a test detect gaps in the
    // background.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // The painter works in poster units at any scale; at 3, a point at (100, 50) lands on pixel
    // (300, 150).
    painter.scale(scale, scale);
    paintSharePoster(painter, content);
    return image;
}

} // namespace

TEST(SharePosterMetrics, EachTypeReadsItsOwnKeysInOrder)
{
    // Each row names a link type, the metrics put into its presentation and the exact line
    // expected, empty when no metric applies.
    struct Case
    {
        const char *type;
        json metrics;
        QString line;
    };
    // A type picks its own keys and ignores the rest, so a creator's like_count is dropped. A
    // count sent as the string "12" reads like the number, and a zero that is present is still
    // shown. The order is the type's own: comment_count sorts before like_count in the JSON
    // object, yet the line for 8 likes and 5 comments puts the likes first. A topic is read as a
    // post.
    const Case cases[] = {
        {"creator", {{"follower_count", 12}}, QStringLiteral("12 粉丝")},
        {"creator", {{"post_count", 3}}, QStringLiteral("3 内容")},
        {"creator",
         {{"post_count", 3}, {"follower_count", "12"}, {"like_count", 9}},
         QStringLiteral("12 粉丝  ·  3 内容")},
        {"community",
         {{"member_count", 1200}, {"post_count", 0}},
         QStringLiteral("1200 成员  ·  0 内容")},
        {"post", {{"comment_count", 5}, {"like_count", 8}}, QStringLiteral("8 赞  ·  5 评论")},
        {"topic", {{"like_count", 1}}, QStringLiteral("1 赞")},
        {"post", {{"follower_count", 12}, {"member_count", 4}}, QString()},
        {"creator", json::object(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.metrics.dump());
        EXPECT_EQ(sharePosterMetricSummary(
                      linkOf({{"title", "t"}, {"metrics", c.metrics}}, QString::fromUtf8(c.type))),
                  c.line);
    }
}

TEST(SharePosterTheme, TypesHaveTheirColoursAndUnknownTypesArePosts)
{
    struct Case
    {
        const char *type;
        QString label;
        QColor accent;
        QColor placeholderEnd;
    };
    // The match is exact and case-sensitive: both the empty type and "Creator" with a capital get
    // the post's label and colours.
    const Case cases[] = {
        {"creator", QStringLiteral("CREATOR · 创作者名片"), QColor(0x8A, 0x56, 0x38),
         QColor(0x87, 0x55, 0x3C)},
        {"community", QStringLiteral("COMMUNITY · 社区邀请"), QColor(0x25, 0x6A, 0x68),
         QColor(0x28, 0x5F, 0x60)},
        {"post", QStringLiteral("POST · 动态分享"), QColor(0x31, 0x5F, 0x49),
         QColor(0xE8, 0xDA, 0xB6)},
        {"", QStringLiteral("POST · 动态分享"), QColor(0x31, 0x5F, 0x49), QColor(0xE8, 0xDA, 0xB6)},
        {"Creator", QStringLiteral("POST · 动态分享"), QColor(0x31, 0x5F, 0x49),
         QColor(0xE8, 0xDA, 0xB6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const SharePosterTheme theme = SharePosterTheme::forType(QString::fromUtf8(c.type));
        EXPECT_EQ(theme.label, c.label);
        EXPECT_EQ(theme.accent, c.accent);
        EXPECT_EQ(theme.placeholderEnd, c.placeholderEnd);
    }
}

TEST(SharePosterHeroRule, PlaceholderUnlessAnImageMayBeShown)
{
    const json full{{"title", "t"},
                    {"image_url", "https://img.example.com/cover.png"},
                    {"avatar_url", "https://img.example.com/face.png"}};
    // The hero kind and the image request are checked together because they must agree: a
    // placeholder goes with an empty request, so nothing is fetched for a picture that won't be
    // drawn.
    struct Case
    {
        const char *what;
        ShareLink link;
        SharePosterHero hero;
        ImageRequest request;
    };
    // For creators the two addresses play different parts. With both present the avatar is used,
    // and with only image_url that image fills the portrait, but an avatar beside a blank
    // image_url still gives the placeholder. Covers ask for a width of 1080, the width of the
    // finished PNG, with height 0; portraits ask for a 256 by 256 square.
    const Case cases[] = {
        {"a post with an image",
         linkOf(full),
         SharePosterHero::Cover,
         {QStringLiteral("https://img.example.com/cover.png"), QSize(1080, 0), DecodeFit::Within}},
        {"a restricted post",
         linkOf(full, QStringLiteral("post"), QStringLiteral("restricted_placeholder")),
         SharePosterHero::Placeholder,
         {}},
        {"a creator: the avatar first",
         linkOf(full, QStringLiteral("creator")),
         SharePosterHero::Portrait,
         {QStringLiteral("https://img.example.com/face.png"), QSize(256, 256), DecodeFit::Cover}},
        {"a creator without avatar: the image",
         linkOf({{"image_url", "https://img.example.com/cover.png"}}, QStringLiteral("creator")),
         SharePosterHero::Portrait,
         {QStringLiteral("https://img.example.com/cover.png"), QSize(256, 256), DecodeFit::Cover}},
        {"a creator with an avatar but no image",
         linkOf({{"avatar_url", "https://img.example.com/face.png"}, {"image_url", "  "}},
                QStringLiteral("creator")),
         SharePosterHero::Placeholder,
         {}},
        {"a community with an image",
         linkOf(full, QStringLiteral("community")),
         SharePosterHero::Cover,
         {QStringLiteral("https://img.example.com/cover.png"), QSize(1080, 0), DecodeFit::Within}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sharePosterHero(c.link), c.hero);
        EXPECT_EQ(sharePosterHeroRequest(c.link), c.request);
    }
    EXPECT_EQ(sharePosterPlaceholderWord(QStringLiteral("creator")), QStringLiteral("创作者"));
    EXPECT_EQ(sharePosterPlaceholderWord(QStringLiteral("community")), QStringLiteral("社区"));
    EXPECT_EQ(sharePosterPlaceholderWord(QStringLiteral("post")), QStringLiteral("一条动态"));
    EXPECT_EQ(sharePosterPlaceholderWord(QStringLiteral("topic")), QStringLiteral("一条动态"));
}

// Uses one presentation for both links, so every difference between the two layouts comes from the
// disclosure mode alone.
TEST(SharePosterLayoutRule, ARestrictedLinkKeepsTitleAuthorAndCodeButNoSummaryOrMetrics)
{
    const json presentation{{"title", "周末去湖边拍日落"},
                            {"summary", "傍晚的光线很柔和"},
                            {"author_name", "湖畔"},
                            {"image_url", "https://img.example.com/cover.png"},
                            {"metrics", {{"like_count", 8}}}};
    const SharePosterLayout open = SharePosterLayout::of(linkOf(presentation));
    const ShareLink hidden =
        linkOf(presentation, QStringLiteral("post"), QStringLiteral("restricted_placeholder"));
    const SharePosterLayout restricted = SharePosterLayout::of(hidden);

    EXPECT_FALSE(open.summary.isEmpty());
    EXPECT_FALSE(open.metrics.isEmpty());
    EXPECT_TRUE(restricted.summary.isEmpty());
    EXPECT_TRUE(restricted.metrics.isEmpty());
    // The link itself keeps its title and author in restricted mode; the summary and metrics are
    // left out by the layout.
    EXPECT_EQ(hidden.presentation.title, QStringLiteral("周末去湖边拍日落"));
    EXPECT_EQ(hidden.presentation.authorName, QStringLiteral("湖畔"));
    EXPECT_EQ(sharePosterHero(hidden), SharePosterHero::Placeholder);
    EXPECT_GT(restricted.hero.height(), open.hero.height()) << "the hero takes the room left";

    // Checks the stacking from top to bottom: hero, title, code, caption. Each part must end
    // before the next begins and the caption must end on the canvas, whether or not the optional
    // lines take up room.
    for (const SharePosterLayout &layout : {open, restricted}) {
        EXPECT_EQ(layout.qr.size(), QSizeF(82, 82));
        EXPECT_LE(layout.hero.bottom(), layout.title.top());
        EXPECT_LE(layout.title.bottom(), layout.qr.top());
        EXPECT_LE(layout.qr.bottom(), layout.caption.top());
        EXPECT_LE(layout.caption.bottom(), kSharePosterSize.height());
    }
    // At scale 3 the 82-unit square is 246 pixels wide, which gives the scanner more pixels per
    // module than the layout size would.
    EXPECT_EQ(scanned(painted(SharePosterContent::of(hidden), 3)), QStringList{kUrl});
}

TEST(SharePosterLayoutRule, LongTextsStayWithinTwoLines)
{
    // Five characters repeated 20 times make 100, far more than two lines hold, so both texts
    // reach their limit at once and the hero is squeezed as far as text can squeeze it.
    const QString longText = QStringLiteral("很长的标题").repeated(20);
    const SharePosterLayout layout = SharePosterLayout::of(
        linkOf({{"title", longText.toStdString()}, {"summary", longText.toStdString()}}));
    EXPECT_EQ(layout.title.height(), 48) << "two lines of 24";
    EXPECT_EQ(layout.summary.height(), 36) << "two lines of 18";
    EXPECT_GT(layout.hero.height(), 120);

    // One line takes 24, so the title's height follows its text rather than being reserved at 48.
    const SharePosterLayout shortOne = SharePosterLayout::of(linkOf({{"title", "短"}}));
    EXPECT_EQ(shortOne.title.height(), 24);
}

TEST(SharePosterPainting, HeroesArePaintedWhereTheLayoutPutsThem)
{
    const json presentation{{"title", "t"},
                            {"image_url", "https://img.example.com/cover.png"},
                            {"avatar_url", "https://img.example.com/face.png"}};
    const QColor red(0xE0, 0x10, 0x10);

    const ShareLink post = linkOf(presentation);
    const QRectF cover = SharePosterLayout::of(post).hero;
    // The picture is 400 by 200, a shape of its own, so the hero is only filled if the painter
    // fits the image to the rectangle.
    const QImage withCover = painted(SharePosterContent::of(post, solid({400, 200}, red)));
    // Sampled 20 below the top edge, where the red of 224 should still be almost undimmed; the
    // limits of 200 and 40 leave room for a slight tint.
    const QColor top = withCover.pixelColor(cover.center().toPoint().x(), int(cover.top()) + 20);
    EXPECT_GT(top.red(), 200) << "the image covers the hero";
    EXPECT_LT(top.green(), 40);
    const QColor low = withCover.pixelColor(cover.center().toPoint().x(), int(cover.bottom()) - 4);
    EXPECT_LT(low.red(), top.red()) << "under a darkening gradient";

    const ShareLink creator = linkOf(presentation, QStringLiteral("creator"));
    const QRectF portrait = SharePosterLayout::of(creator).hero;
    const QImage withFace = painted(SharePosterContent::of(creator, solid({256, 256}, red)));
    // An exact match is possible here, unlike on the cover, because no gradient lies over the
    // portrait's centre.
    EXPECT_EQ(withFace.pixelColor(portrait.center().toPoint()), red) << "in the circle";
    const QColor corner = withFace.pixelColor((portrait.topLeft() + QPointF(30, 30)).toPoint());
    EXPECT_NE(corner, red) << "outside the circle: the accent wash";

    // Nothing of the canvas is left unpainted.
    for (const QImage &image : {withCover, withFace}) {
        // The first and last pixels of the 360 by 480 canvas; a background that stopped short on
        // either side would leave magenta in one of them.
        EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::magenta));
        EXPECT_NE(image.pixelColor(359, 479), QColor(Qt::magenta));
    }
}

TEST(SharePosterRendering, ThePngIs1080By1440AndItsCodeScansToTheShareUrl)
{
    const json presentation{{"title", "周末去湖边拍日落，光线很好"},
                            {"summary", "傍晚的光线很柔和，随手拍了几张。"},
                            {"author_name", "湖畔的风"},
                            {"metrics", {{"like_count", 8}, {"comment_count", 2}}}};
    for (const char *type : {"post", "creator", "community"}) {
        SCOPED_TRACE(type);
        const QByteArray png =
            renderSharePosterPng(SharePosterContent::of(linkOf(presentation, type)));
        // The hex escape ends at P, which is no hex digit, so this compares the byte 0x89 followed
        // by the letters PNG. Stopping here keeps a failed render from showing up as a size
        // mismatch.
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png, "PNG");
        // Three times the 360 by 480 layout in each direction.
        ASSERT_EQ(image.size(), QSize(1080, 1440));
        EXPECT_EQ(scanned(image), QStringList{kUrl});
    }
}

TEST(SharePosterRendering, AnUnencodableUrlLeavesTheSquareBlankAndFailuresKeepTheirOwnText)
{
    // A link whose URL no QR version can hold still renders; the code is blank.
    ShareLink link = linkOf({{"title", "t"}});
    // Set after parsing, so the length reaches the encoder directly. Lower-case letters need byte
    // mode, where the largest QR version holds 2953 bytes, well under these 8000.
    link.shareUrl = QString(8000, QLatin1Char('x'));
    EXPECT_TRUE(QrModuleMatrix::encode(link.shareUrl).isEmpty());
    EXPECT_FALSE(renderSharePosterPng(SharePosterContent::of(link)).isEmpty());

    // The first argument is the text for the user and the second the technical detail, which
    // message() leaves out. With the detail alone, message() falls back to the text about the save
    // location.
    const QrImageSaveException failure(QStringLiteral("海报生成失败，请稍后重试"), "no png");
    EXPECT_EQ(failure.message(), QStringLiteral("海报生成失败，请稍后重试"));
    EXPECT_EQ(QrImageSaveException("disk").message(),
              QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"))
        << "the saver's own failures keep their text";
}
