#pragma once

#include "app/components/common/detail/orvat_glyphs.h"
#include "focus_ring_button.h"

#include <optional>

namespace orvat {

// A round, borderless button showing one glyph or icon, such as the back
// button of app bars. It has no visible text, so it always carries a tooltip,
// which is also its accessible name.
class OrvatIconButton : public FocusRingButton
{
    Q_OBJECT
public:
    OrvatIconButton(OrvatGlyph glyph, const QString &tooltip, QWidget *parent = nullptr);

    void setGlyph(OrvatGlyph glyph);
    // Shows `icon` instead of the glyph; a null icon brings the glyph back.
    void setCustomIcon(const QIcon &icon);
    void setGlyphSize(int size);
    int glyphSize() const { return m_glyphSize; }
    void setColor(const QColor &color);
    void setTooltipText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    OrvatGlyph m_glyph;
    QIcon m_customIcon;
    QColor m_color;
    int m_glyphSize = 24;
};

} // namespace orvat
