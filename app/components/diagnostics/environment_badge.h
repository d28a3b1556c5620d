#pragma once

#include <QPointF>
#include <QWidget>

namespace orvat {

class HoverFocusRing;

// The environment badge itself: a green pill reading "生产". A click (or
// Enter or Space while it has focus) activates it; pressing and moving it
// further than the drag distance pans it instead. The owner moves it.
class EnvironmentBadge : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 24;
    static constexpr int kTextPixelSize = 14;

    explicit EnvironmentBadge(QWidget *parent = nullptr);

    bool isPanning() const { return m_panning; }

signals:
    void activated();
    void panStarted();
    // The pointer moved by `delta` since the last update (or since the press).
    void panUpdated(QPointF delta);
    void panEnded();
    // The pan ended without a drop (Escape, or the badge went away).
    void panCancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void cancelPan();

    bool m_pressed = false;
    bool m_panning = false;
    HoverFocusRing *m_highlight;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
};

} // namespace orvat
