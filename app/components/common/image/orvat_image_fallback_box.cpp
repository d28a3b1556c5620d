#include "orvat_image_fallback_box.h"

#include "app/constants/orvat_colors.h"
#include "framework/widgets/provider_scope.h"
#include "image_glyphs.h"
#include "offline_image_degraded.h"

#include <QPainter>

namespace orvat {

void paintImageFallbackBox(QPainter &painter, const QRectF &box, FallbackGlyph glyph, qreal opacity)
{
    if (opacity <= 0)
        return;
    painter.save();
    // Multiplied, so that a painter already at 0.5 draws a half-faded box at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    painter.fillRect(box, OrvatColors::brandTint);
    if (glyph == FallbackGlyph::Shown) {
        // A shorter side of 40 gives a glyph of 16; from 60 upwards it stays at 24.
        const qreal side = std::clamp(std::min(box.width(), box.height()) * 0.4, 0.0, 24.0);
        QRectF glyphBox(0, 0, side, side);
        glyphBox.moveCenter(box.center());
        paintImageGlyph(painter, ImageGlyph::BrokenImage, glyphBox, OrvatColors::brand);
    }
    painter.restore();
}

FallbackGlyph fallbackGlyphFor(ProviderWatcher &watcher)
{
    // Outside any ProviderScope nothing can be degraded.
    try {
        return watcher.watch(offlineImageDegradedProvider) ? FallbackGlyph::Hidden
                                                           : FallbackGlyph::Shown;
    } catch (const std::logic_error &) {
        return FallbackGlyph::Shown;
    }
}

OrvatImageFallbackBox::OrvatImageFallbackBox(QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] {
        m_glyph = fallbackGlyphFor(m_watcher);
        update();
    })
{}

void OrvatImageFallbackBox::showEvent(QShowEvent *event)
{
    // Reads the choice before the first paint; until then m_glyph holds its default.
    if (!m_watcher.hasUpdated())
        m_watcher.updateNow();
    QWidget::showEvent(event);
}

void OrvatImageFallbackBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintImageFallbackBox(painter, rect(), m_glyph);
}

} // namespace orvat
