/*
 * Lays out and paints the share poster in the fixed units of kSharePosterSize; callers scale the
 * painter for other sizes. The layout is computed from the link alone, stacking the text upwards
 * from the bottom edge and giving the hero the height that remains. paintSharePoster then fills
 * those rectangles with the theme's colours, the hero image and the encoded QR matrix. Layout and
 * painting each wrap the title and summary themselves, so font, width and line limit must stay the
 * same in both.
 */
#include "share_poster_painter.h"

#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <array>

namespace orvat {

namespace {

constexpr qreal kPadding = 20;
constexpr qreal kBadgeSide = 24;
// The upper part stacks downwards: the brand row starts at 20, the label at 20 + 24 + 10 = 54 and
// the hero at 54 + 16 + 8 = 78.
constexpr qreal kBrandTop = kPadding;
constexpr qreal kLabelTop = kBrandTop + kBadgeSide + 10;
constexpr qreal kLabelHeight = 16;
constexpr qreal kHeroTop = kLabelTop + kLabelHeight + 8;
constexpr qreal kHeroRadius = 24;
constexpr qreal kPortraitSide = 190;
constexpr qreal kQrSide = 82;
constexpr qreal kQrRadius = 12;
// Leaves 82 - 2 * 6 = 70 units for the modules, with a white margin round them.
constexpr qreal kQrInset = 6;
constexpr qreal kCaptionHeight = 14;
constexpr qreal kTitleLine = 24;
constexpr qreal kSummaryLine = 18;
constexpr qreal kMetricsHeight = 16;

const QColor kBrandGreen(0x31, 0x5F, 0x49);
const QColor kInk(0x1E, 0x24, 0x20);
const QColor kMutedInk(0x5B, 0x64, 0x5E);
const QColor kFaintInk(0x85, 0x8C, 0x87);

// Pixel sizes fixed to the canvas: no text scaling, and no hinting, so the
// preview and the PNG break lines at the same places.
QFont posterFont(qreal pixelSize, int weight)
{
    QFont font = orvatFont(pixelSize, weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont titleFont()
{
    return posterFont(17, 700);
}
QFont summaryFont()
{
    return posterFont(12, 400);
}
QFont metricsFont()
{
    return posterFont(11, 600);
}
QFont authorFont()
{
    return posterFont(13, 600);
}
QFont captionFont()
{
    return posterFont(10, 500);
}
QFont labelFont()
{
    QFont font = posterFont(11, 900);
    // Absolute spacing adds 1.2 pixels after each letter, whatever the font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QString oneLine(const QString &text)
{
    // Line breaks and runs of spaces each become one space, so user text cannot force extra lines.
    return text.simplified();
}

// `text` broken into at most `maxLines` lines of `width`, the last one elided
// when the text goes on.
QStringList wrapped(const QString &text, const QFont &font, qreal width, int maxLines)
{
    // Blank text gives an empty list, which SharePosterLayout::of relies on to drop the summary
    // row.
    const QString flat = oneLine(text);
    QStringList lines;
    if (flat.isEmpty())
        return lines;
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's length is read, because this call decides how
        // much text fits.
        line.setLineWidth(width);
        const QString part = flat.mid(line.textStart(), line.textLength());
        // On the last allowed line with text left over, everything from that line's start is
        // elided, not just the part that fits, which would show no ellipsis. With two lines and 50
        // characters, a second line covering 20 to 38 is replaced by the text from 20 on, cut to
        // the width.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < flat.size()) {
            lines.append(
                QFontMetricsF(font).elidedText(flat.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(part.trimmed());
    }
    layout.endLayout();
    return lines;
}

qreal contentWidth()
{
    return kSharePosterSize.width() - 2 * kPadding;
}

// The centred part of the image that fills the target without distortion. The larger ratio wins:
// for a 400 x 200 image and a 100 x 100 target the scale is max(0.25, 0.5) = 0.5, so a 200 x 200
// piece starting at x = 100 is used. The image must not be empty, as its sides are divisors; both
// callers handle a null image first.
QRectF coverSource(const QSizeF &image, const QSizeF &target)
{
    const qreal scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(
        QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
}

void paintLines(QPainter &painter, const QRectF &box, const QStringList &lines, const QFont &font,
                qreal lineHeight, const QColor &color, Qt::Alignment horizontal = Qt::AlignLeft)
{
    painter.setFont(font);
    painter.setPen(color);
    for (int i = 0; i < lines.size(); ++i) {
        // Rows have a fixed height instead of the font's own, so the text fills exactly the height
        // the layout reserved: two title lines start at 0 and 24.
        const QRectF row(box.left(), box.top() + i * lineHeight, box.width(), lineHeight);
        painter.drawText(row, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine, lines[i]);
    }
}

// Leaves its pen, brush and font set on the painter; paintSharePoster encloses the hero in save
// and restore.
void paintPlaceholder(QPainter &painter, const QRectF &area, const SharePosterTheme &theme,
                      const QString &word)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, theme.placeholderStart);
    gradient.setColorAt(1, theme.placeholderEnd);
    painter.fillRect(area, gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 46));
    const qreal ring = std::min(area.width(), area.height()) * 0.56;
    painter.drawEllipse(area.center(), ring / 2, ring / 2);
    painter.setFont(posterFont(24, 800));
    painter.setPen(Qt::white);
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, word);
}

void paintPortrait(QPainter &painter, const QRectF &area, const SharePosterTheme &theme,
                   const QImage &image)
{
    QColor wash = theme.accent;
    wash.setAlphaF(0.12);
    painter.fillRect(area, wash);
    // The circle is at most 190 wide and keeps at least 8 units free on each side: in an area of
    // 300 x 180 it is min(190, 284, 164) = 164.
    const qreal side = std::min({kPortraitSide, area.width() - 16, area.height() - 16});
    const QRectF circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    // Intersecting keeps the hero's rounded corners in force beside the circle.
    painter.setClipPath(clip, Qt::IntersectClip);
    if (image.isNull()) {
        QColor empty = theme.accent;
        empty.setAlphaF(0.2);
        painter.fillRect(circle, empty);
    } else {
        painter.drawImage(circle, image, coverSource(image.size(), circle.size()));
    }
    painter.restore();
}

void paintCover(QPainter &painter, const QRectF &area, const SharePosterTheme &theme,
                const QImage &image)
{
    // Without an image only the tinted wash is painted and the shade is left out, since there is
    // no picture to darken.
    if (image.isNull()) {
        QColor wash = theme.accent;
        wash.setAlphaF(0.12);
        painter.fillRect(area, wash);
        return;
    }
    painter.drawImage(area, image, coverSource(image.size(), area.size()));
    // Darker towards the bottom, so the picture sits back behind the text below it.
    QLinearGradient shade(area.topLeft(), area.bottomLeft());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.55, QColor(0, 0, 0, 20));
    shade.setColorAt(1, QColor(0, 0, 0, 110));
    painter.fillRect(area, shade);
}

} // namespace

// Types other than creator and community, an empty one included, get the post theme. The values
// are positional, so they must follow the order in which SharePosterTheme declares its fields.
SharePosterTheme SharePosterTheme::forType(const QString &targetType)
{
    if (targetType == QLatin1String("creator")) {
        return {QStringLiteral("CREATOR · 创作者名片"),
                QColor(0xF4, 0xEF, 0xE8),
                QColor(0x8A, 0x56, 0x38),
                QColor(0xFF, 0xF6, 0xE9),
                QColor(0xEA, 0xD9, 0xC8),
                QColor(0xD7, 0xAA, 0x78),
                QColor(0x87, 0x55, 0x3C)};
    }
    if (targetType == QLatin1String("community")) {
        return {QStringLiteral("COMMUNITY · 社区邀请"),
                QColor(0xEE, 0xF4, 0xF3),
                QColor(0x25, 0x6A, 0x68),
                QColor(0xF1, 0xFA, 0xF8),
                QColor(0xCF, 0xE4, 0xDF),
                QColor(0x78, 0xAD, 0xA8),
                QColor(0x28, 0x5F, 0x60)};
    }
    return {QStringLiteral("POST · 动态分享"), QColor(0xF8, 0xF5, 0xEC), QColor(0x31, 0x5F, 0x49),
            QColor(0xF7, 0xF3, 0xE8),          QColor(0xE4, 0xEE, 0xE3), QColor(0x90, 0xB5, 0x9D),
            QColor(0xE8, 0xDA, 0xB6)};
}

SharePosterHero sharePosterHero(const ShareLink &link)
{
    // A restricted link gets the placeholder even when it has an image. The test looks at imageUrl
    // only, so a creator with just an avatar gets the placeholder too.
    if (link.restricted() || link.presentation.imageUrl.trimmed().isEmpty())
        return SharePosterHero::Placeholder;
    return link.appTarget.type == QLatin1String("creator") ? SharePosterHero::Portrait
                                                           : SharePosterHero::Cover;
}

// Follows sharePosterHero, so an image is requested only for the kinds that paint one. The
// placeholder yields an empty request, which SharePosterCanvas::loadHero takes as nothing to load.
ImageRequest sharePosterHeroRequest(const ShareLink &link)
{
    const SharePresentation &p = link.presentation;
    switch (sharePosterHero(link)) {
    case SharePosterHero::Placeholder:
        break;
    case SharePosterHero::Portrait: {
        const QString avatar = p.avatarUrl.trimmed();
        // The avatar is preferred, and the general image stands in when the avatar is blank.
        return {avatar.isEmpty() ? p.imageUrl.trimmed() : avatar, QSize(256, 256),
                DecodeFit::Cover};
    }
    case SharePosterHero::Cover:
        return {p.imageUrl.trimmed(), QSize(1080, 0), DecodeFit::Within};
    }
    return {};
}

QString sharePosterPlaceholderWord(const QString &targetType)
{
    if (targetType == QLatin1String("creator"))
        return QStringLiteral("创作者");
    if (targetType == QLatin1String("community"))
        return QStringLiteral("社区");
    return QStringLiteral("一条动态");
}

// Looks up two metrics chosen by type and joins those present. A creator with follower_count 12
// and post_count 3 gives "12 粉丝  ·  3 内容". A missing key is skipped while a zero is shown, and
// with neither key the result is empty and the layout drops the row.
QString sharePosterMetricSummary(const ShareLink &link)
{
    using Metric = std::pair<const char *, const char *>;
    const QString &type = link.appTarget.type;
    const std::array<Metric, 2> metrics =
        type == QLatin1String("creator")
            ? std::array<Metric, 2>{{{"follower_count", "粉丝"}, {"post_count", "内容"}}}
        : type == QLatin1String("community")
            ? std::array<Metric, 2>{{{"member_count", "成员"}, {"post_count", "内容"}}}
            : std::array<Metric, 2>{{{"like_count", "赞"}, {"comment_count", "评论"}}};
    QStringList parts;
    for (const auto &[key, label] : metrics) {
        const auto found = link.presentation.metrics.constFind(QLatin1String(key));
        if (found != link.presentation.metrics.cend())
            parts.append(QString::number(*found) + QLatin1Char(' ') + QString::fromUtf8(label));
    }
    return parts.join(QStringLiteral("  ·  "));
}

SharePosterContent SharePosterContent::of(const ShareLink &link, QImage hero)
{
    // The code is encoded here once, so repaints reuse the matrix. If encoding fails, the poster
    // still paints, with an empty white panel in its place.
    return {link, std::move(hero), QrModuleMatrix::encode(link.shareUrl)};
}

// Works from the bottom up, with y as the lower edge of the next block. For canvas height H the
// caption starts at H - 34 and the code at H - 120, so y begins at H - 132. With metrics and two
// lines each of summary and title, the metrics start at H - 148, the summary at H - 188 and the
// title at H - 240. The hero then ends at H - 250.
SharePosterLayout SharePosterLayout::of(const ShareLink &link)
{
    SharePosterLayout layout;
    const qreal width = contentWidth();
    const qreal bottom = kSharePosterSize.height() - kPadding;
    layout.caption = QRectF(kPadding, bottom - kCaptionHeight, width, kCaptionHeight);
    layout.qr = QRectF(kSharePosterSize.width() - kPadding - kQrSide,
                       layout.caption.top() - 4 - kQrSide, kQrSide, kQrSide);
    // As tall as the code, so the vertically centred author name lines up with its middle, and 12
    // units short of its left edge.
    layout.author =
        QRectF(kPadding, layout.qr.top(), layout.qr.left() - 12 - kPadding, layout.qr.height());

    qreal y = layout.qr.top() - 12;
    // An absent row leaves its rectangle empty and y where it was, so the hero gains the space;
    // painting tests for the empty rectangle.
    if (!sharePosterMetricSummary(link).isEmpty()) {
        layout.metrics = QRectF(kPadding, y - kMetricsHeight, width, kMetricsHeight);
        y = layout.metrics.top() - 4;
    }
    const int summaryLines =
        int(wrapped(link.presentation.summary, summaryFont(), width, 2).size());
    if (summaryLines > 0) {
        layout.summary =
            QRectF(kPadding, y - summaryLines * kSummaryLine, width, summaryLines * kSummaryLine);
        y = layout.summary.top() - 4;
    }
    // A blank title still reserves one line of 24 units.
    const int titleLines =
        std::max(1, int(wrapped(link.presentation.title, titleFont(), width, 2).size()));
    layout.title = QRectF(kPadding, y - titleLines * kTitleLine, width, titleLines * kTitleLine);
    // Takes whatever height is left, which can reach zero or below on a short canvas; painting
    // checks for that.
    layout.hero = QRectF(kPadding, kHeroTop, width, layout.title.top() - 10 - kHeroTop);
    return layout;
}

// Paints in poster units at the painter's origin and restores the painter's state at the end. It
// needs no loaded hero, so it can run before the image arrives.
void paintSharePoster(QPainter &painter, const SharePosterContent &content)
{
    const ShareLink &link = content.link;
    const SharePosterTheme theme = SharePosterTheme::forType(link.appTarget.type);
    const SharePosterLayout layout = SharePosterLayout::of(link);
    const QRectF canvas(QPointF(0, 0), QSizeF(kSharePosterSize));
    const qreal width = contentWidth();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Intersecting preserves a clip the caller has set, such as the rounded corners of
    // SharePosterCanvas.
    painter.setClipRect(canvas, Qt::IntersectClip);

    painter.fillRect(canvas, theme.base);
    QLinearGradient page(canvas.topLeft(), canvas.bottomRight());
    page.setColorAt(0, theme.pageStart);
    page.setColorAt(1, theme.pageEnd);
    painter.fillRect(canvas, page);

    // Brand row.
    const QRectF badge(kPadding, kBrandTop, kBadgeSide, kBadgeSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBrandGreen);
    painter.drawEllipse(badge);
    const QString brand = QStringLiteral("Sorvane");
    painter.setFont(posterFont(13, 800));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, brand.left(1));
    painter.setFont(posterFont(15, 800));
    painter.setPen(kInk);
    // Taking the badge and the gap off the width ends the text box at the right padding.
    painter.drawText(QRectF(badge.right() + 8, kBrandTop, width - kBadgeSide - 8, kBadgeSide),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, brand);

    painter.setFont(labelFont());
    painter.setPen(theme.accent);
    painter.drawText(QRectF(kPadding, kLabelTop, width, kLabelHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, theme.label);

    // Hero.
    if (layout.hero.height() > 0) {
        QPainterPath heroClip;
        heroClip.addRoundedRect(layout.hero, kHeroRadius, kHeroRadius);
        // A nested save, so the hero's clip and the helpers' pens and brushes are gone before the
        // text is drawn.
        painter.save();
        painter.setClipPath(heroClip, Qt::IntersectClip);
        // The same decision that chose the image request. Portrait and Cover accept a null image,
        // while Placeholder ignores content.hero altogether.
        switch (sharePosterHero(link)) {
        case SharePosterHero::Placeholder:
            paintPlaceholder(painter, layout.hero, theme,
                             sharePosterPlaceholderWord(link.appTarget.type));
            break;
        case SharePosterHero::Portrait:
            paintPortrait(painter, layout.hero, theme, content.hero);
            break;
        case SharePosterHero::Cover:
            paintCover(painter, layout.hero, theme, content.hero);
            break;
        }
        painter.restore();
    }

    // The arguments to wrapped must match those in SharePosterLayout::of; otherwise the lines
    // could outnumber the rows reserved and run into the block below.
    paintLines(painter, layout.title, wrapped(link.presentation.title, titleFont(), width, 2),
               titleFont(), kTitleLine, kInk);
    if (!layout.summary.isEmpty()) {
        paintLines(painter, layout.summary,
                   wrapped(link.presentation.summary, summaryFont(), width, 2), summaryFont(),
                   kSummaryLine, kMutedInk);
    }
    if (!layout.metrics.isEmpty()) {
        const QString metrics = sharePosterMetricSummary(link);
        // Metrics have a single row, so a long summary is cut with an ellipsis at the content
        // width.
        paintLines(painter, layout.metrics,
                   {QFontMetricsF(metricsFont()).elidedText(metrics, Qt::ElideRight, width)},
                   metricsFont(), kMetricsHeight, theme.accent);
    }

    // Footer: who it is from, and the code.
    const QString author = link.presentation.authorName.trimmed().isEmpty()
                               ? QStringLiteral("发现更多兴趣内容")
                               : oneLine(link.presentation.authorName);
    painter.setFont(authorFont());
    painter.setPen(kInk);
    // The name is elided to the author box, so it stops before the code instead of running under
    // it.
    painter.drawText(
        layout.author, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetricsF(authorFont()).elidedText(author, Qt::ElideRight, layout.author.width()));

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(layout.qr, kQrRadius, kQrRadius);
    // No quiet modules are requested because the inset already keeps 6 white units inside the
    // panel. A matrix 29 modules wide is drawn at 70 / 29, about 2.4 units per module.
    paintQrModules(painter, layout.qr.adjusted(kQrInset, kQrInset, -kQrInset, -kQrInset),
                   content.qr, 0);

    painter.setFont(captionFont());
    painter.setPen(kFaintInk);
    // Aligned right, so the caption ends flush with the code above it.
    painter.drawText(layout.caption, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("扫码打开 App"));
    painter.restore();
}

} // namespace orvat
