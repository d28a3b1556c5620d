#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QWidget>

class QPainter;

namespace orvat {

enum class FallbackGlyph { Shown, Hidden };

// The box shown where an image is missing, loading without a placeholder, or
// failed: light brand tint with a centred broken-image glyph in brand green.
void paintImageFallbackBox(QPainter &painter, const QRectF &box, FallbackGlyph glyph,
                           qreal opacity = 1.0);

// Whether fallback boxes inside `watcher`'s widget leave out the glyph (the
// offline display is degraded); watched, so the widget updates on a change.
FallbackGlyph fallbackGlyphFor(ProviderWatcher &watcher);

// The fallback box as a widget, for callers that want it as a placeholder.
class OrvatImageFallbackBox : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatImageFallbackBox(QWidget *parent = nullptr);

    FallbackGlyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    ProviderWatcher m_watcher;
    FallbackGlyph m_glyph = FallbackGlyph::Shown;
};

} // namespace orvat
