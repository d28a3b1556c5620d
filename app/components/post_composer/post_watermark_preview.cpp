/*
 * Draws a sample picture cropped into a rounded 4:3 box, with the watermark text in its corner
 * when enabled. The widget stores only the text and the switch; a changed value renews the
 * accessible description and asks for a repaint. The drawing itself sits in the static paint(),
 * which takes all it needs as arguments and so works on any painter. Its font size and margin come
 * from metricsFor() and thus follow the size of the box.
 */
#include "post_watermark_preview.h"

#include "app/constants/optimized_image_assets.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvat {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr qreal kAspect = 4.0 / 3.0;

// Loaded on the first call and kept for the life of the program. A failed load is kept too, as a
// null image, and paint() then fills the box with a plain colour.
const QImage &sampleImage()
{
    static const QImage image(OptimizedImageAssets::resourcePath(
        QStringLiteral("assets/images/optimized/figma/home_banner.webp")));
    return image;
}

// The part of `image` that covers a box of `aspect`, centred.
QRectF coverSource(const QSizeF &image, qreal aspect)
{
    // Too wide, so the sides are cut: for 4:3, a 1600 x 900 image gives a source 1200 wide
    // starting at x = 200. The image height must not be zero; paint() rules out a null image
    // before it calls this.
    if (image.width() / image.height() > aspect) {
        const qreal width = image.height() * aspect;
        return {(image.width() - width) / 2, 0, width, image.height()};
    }
    // Too tall, so top and bottom are cut: a 900 x 1600 image gives a source 675 high starting at
    // y = 462.5.
    const qreal height = image.width() / aspect;
    return {0, (image.height() - height) / 2, image.width(), height};
}

} // namespace

PostWatermarkPreview::PostWatermarkPreview(const QString &text, bool enabled, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_enabled(enabled)
{
    setObjectName(QStringLiteral("post-watermark-preview"));
    setAccessibleName(QStringLiteral("效果预览"));
    // The width grows with the layout while the height follows heightForWidth().
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateAccessibleText();
}

void PostWatermarkPreview::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateAccessibleText();
    update();
}

void PostWatermarkPreview::setWatermarkEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateAccessibleText();
    update();
}

QString PostWatermarkPreview::shownWatermark() const
{
    return m_enabled ? QStringLiteral("水印：") + m_text : QString();
}

// A 320 x 240 box has the side 240, which gives a font size of 8.4, a margin of 6 and a stroke
// raised to 1. At a side of 2000 the font stops at 48 while the margin goes on growing to 50. A
// negative size counts as 0 and yields the minimums.
PostWatermarkPreview::Metrics PostWatermarkPreview::metricsFor(const QSizeF &box)
{
    const qreal side = std::max<qreal>(0, std::min(box.width(), box.height()));
    Metrics metrics;
    metrics.fontSize = std::clamp(side * 0.035, 8.0, 48.0);
    metrics.margin = std::max(side * 0.025, 4.0);
    metrics.stroke = std::max(metrics.fontSize * 0.09, 1.0);
    return metrics;
}

void PostWatermarkPreview::paint(QPainter &painter, const QRectF &box, const QString &text,
                                 bool enabled)
{
    // Also protects the division by the box height further down.
    if (box.isEmpty())
        return;
    // The clip set below replaces the one the caller had; restore() brings that and the render
    // hints back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    const QImage &image = sampleImage();
    if (image.isNull())
        painter.fillRect(box, OrvatColors::outline);
    else
        painter.drawImage(box, image, coverSource(image.size(), box.width() / box.height()));

    if (enabled) {
        const Metrics metrics = metricsFor(box.size());
        const QString shown = QStringLiteral("水印：") + text;
        qreal size = metrics.fontSize;
        QFont font = orvatFont(size, 600);
        // One line, scaled down until it fits between the margins.
        const qreal room = box.width() - 2 * metrics.margin;
        qreal width = QFontMetricsF(font).horizontalAdvance(shown);
        // With 400 needed and 308 free, a size of 8.4 shrinks to about 6.5. This may go below the
        // 8 of metricsFor(); the only floor here is 1. A box without room between its margins is
        // left unscaled.
        if (width > room && room > 0) {
            size = std::max<qreal>(1, size * room / width);
            font = orvatFont(size, 600);
            // Measured again because text width does not scale exactly with the font size, and the
            // right alignment below depends on it.
            width = QFontMetricsF(font).horizontalAdvance(shown);
        }
        const QFontMetricsF fm(font);
        // addText() starts at the baseline, so the descent is taken off to keep the lowest parts
        // of the letters above the margin.
        const QPointF baseline(box.right() - metrics.margin - width,
                               box.bottom() - metrics.margin - fm.descent());
        QPainterPath path;
        path.addText(baseline, font, shown);
        // Derived from the size after shrinking, not from metrics.stroke, so that a long text does
        // not get too heavy an outline.
        const qreal stroke = std::max(size * 0.09, 1.0);
        QPen outline(QColor(0, 0, 0, 170), stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // The stroke goes first and the fill covers its inner half, which keeps the letters at
        // full weight.
        painter.strokePath(path, outline);
        painter.fillPath(path, QColor(255, 255, 255, 235));
    }
    painter.restore();
}

int PostWatermarkPreview::heightForWidth(int width) const
{
    return qRound(width / kAspect);
}

QSize PostWatermarkPreview::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize PostWatermarkPreview::minimumSizeHint() const
{
    return {120, heightForWidth(120)};
}

void PostWatermarkPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget may be given more height than 4:3 needs; the box stays 4:3.
    QRectF box = rect();
    // A 400 x 400 widget paints a 400 x 300 box, a 400 x 150 one a 200 x 150 box. Either way the
    // box starts at the top left corner.
    if (box.height() > box.width() / kAspect)
        box.setHeight(box.width() / kAspect);
    else
        box.setWidth(box.height() * kAspect);
    paint(painter, box, m_text, m_enabled);
}

void PostWatermarkPreview::updateAccessibleText()
{
    setAccessibleDescription(m_enabled ? shownWatermark() : QStringLiteral("水印已关闭"));
}

} // namespace orvat
