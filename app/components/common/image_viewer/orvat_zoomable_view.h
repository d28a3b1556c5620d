#pragma once

#include "framework/async/timer_handle.h"
#include "image_swipe.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QTouchEvent;

namespace orvat {

class Clock;

// A full-size viewer that zooms and pans its content: pinch (touch or
// touchpad) or Ctrl+wheel zooms around the fingers or the pointer, between
// 0.8 and 2.5 times; dragging or the wheel pans while zoomed in, never past
// the content's edges. It reports taps, long presses (also a right click) and
// finished drags, and leaves what they mean to its owner.
class OrvatZoomableView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal minScale = 0.8;
    static constexpr qreal maxScale = 2.5;

    explicit OrvatZoomableView(QWidget *parent = nullptr);
    ~OrvatZoomableView() override;

    // Shows `content` at the view's size times the scale (the view takes it).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // At scale 1 the content takes no more than `limit` on either axis
    // (centred), so a small picture is not blown up past its own size until
    // the user zooms; empty (the default) lets it take the whole view.
    void setContentLimit(const QSizeF &limit);
    // The content's size at scale 1.
    QSizeF baseSize() const;

    qreal scale() const { return m_scale; }
    // The content's top-left corner in the view.
    QPointF translation() const { return m_translation; }
    // Zooms to `scale` (clamped) keeping the content point under `focus` there.
    void zoomTo(qreal scale, QPointF focus);
    void resetZoom();

signals:
    // A press and release without moving; the point is in the content's coordinates.
    void tapped(QPointF contentPoint);
    // A press held still for half a second, or a right click.
    void longPressed();
    void dragEnded(const ImageDragGesture &gesture);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void touch(QTouchEvent *event);
    void beginGesture(QPointF point);
    void moveGesture(QPointF point);
    void endGesture(QPointF point);
    void startLongPress();
    void setTransform(qreal scale, QPointF translation);
    QPointF clamped(QPointF translation, qreal scale) const;
    void layoutContent();

    QPointer<QWidget> m_content;
    QSizeF m_limit;
    qreal m_scale = 1.0;
    QPointF m_translation;

    // The gesture under way.
    bool m_active = false;
    bool m_moved = false;
    bool m_longPressed = false;
    int m_maxPointers = 0;
    QPointF m_startPoint;
    QPointF m_lastPoint;
    qreal m_startScale = 1.0;
    QPointF m_startTranslation;
    // A pinch: the fingers' distance and the content point between them at its start.
    qreal m_pinchDistance = 0;
    qreal m_pinchScale = 1.0;
    QPointF m_pinchAnchor;

    std::shared_ptr<Clock> m_clock;
    TimerHandle m_longPressTimer;
};

} // namespace orvat
