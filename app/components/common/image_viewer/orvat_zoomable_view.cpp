/*
 * Turns mouse, touch, wheel and touchpad input into a scale and a translation for one child
 * widget, which is resized and moved rather than painted through a transform. Mouse and
 * single-finger input share the path beginGesture(), moveGesture(), endGesture(); a second finger
 * switches touch() to pinching until the gesture ends. Every change of scale or position passes
 * through setTransform(), which corrects the translation and places the content. What a gesture
 * meant is reported by signals only.
 */
#include "orvat_zoomable_view.h"

#include "app/components/common/image/image_clock_provider.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>

namespace orvat {

namespace {
using namespace std::chrono_literals;
constexpr auto kLongPress = 500ms;
// Movement below this is still a tap.
constexpr qreal kSlop = 8;
// Wheel units per doubling of the scale with Ctrl held (a notch is 120).
constexpr qreal kWheelPerDoubling = 480;

qreal distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
} // namespace

OrvatZoomableView::OrvatZoomableView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

OrvatZoomableView::~OrvatZoomableView()
{
    m_longPressTimer.cancel();
}

void OrvatZoomableView::setContent(QWidget *content)
{
    // The old content is deleted, but setting the same widget again must keep it. Null just
    // empties the view.
    if (m_content && m_content != content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    layoutContent();
}

void OrvatZoomableView::setContentLimit(const QSizeF &limit)
{
    if (limit == m_limit)
        return;
    m_limit = limit;
    // The base size has changed, so the old translation may now be out of range; passing it
    // through again corrects it.
    setTransform(m_scale, m_translation);
}

QSizeF OrvatZoomableView::baseSize() const
{
    const QSizeF view(size());
    // Each axis is limited on its own: a 400 by 300 view with a limit of 200 by 500 gives 200 by
    // 300.
    return m_limit.isEmpty() ? view : view.boundedTo(m_limit);
}

void OrvatZoomableView::zoomTo(qreal scale, QPointF focus)
{
    const qreal next = std::clamp(scale, minScale, maxScale);
    // The anchor is the content point under the focus, measured at scale 1. From scale 1 and
    // translation 0, zooming to 2 at x = 100 gives anchor 100 and translation 100 - 200 = -100, so
    // that point stays at x = 100. Near an edge the clamping in setTransform() may still shift it.
    const QPointF anchor = (focus - m_translation) / m_scale;
    setTransform(next, focus - anchor * next);
}

void OrvatZoomableView::resetZoom()
{
    setTransform(1.0, QPointF());
}

// Limits the translation but not the scale: callers must pass a scale already between minScale and
// maxScale.
void OrvatZoomableView::setTransform(qreal scale, QPointF translation)
{
    m_scale = scale;
    m_translation = clamped(translation, scale);
    layoutContent();
}

QPointF OrvatZoomableView::clamped(QPointF translation, qreal scale) const
{
    // Content that fits is centred and the requested offset is ignored: 320 in a view of 400 sits
    // at 40. Larger content may not leave a gap at either edge: 600 in 400 allows -200 to 0.
    const auto axis = [](qreal t, qreal view, qreal content) {
        if (content <= view)
            return (view - content) / 2;
        return std::clamp(t, view - content, 0.0);
    };
    const QSizeF base = baseSize();
    return {axis(translation.x(), width(), base.width() * scale),
            axis(translation.y(), height(), base.height() * scale)};
}

void OrvatZoomableView::layoutContent()
{
    if (!m_content)
        return;
    m_content->setGeometry(QRectF(m_translation, baseSize() * m_scale).toRect());
}

void OrvatZoomableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setTransform(m_scale, m_translation);
}

void OrvatZoomableView::startLongPress()
{
    if (!m_clock)
        m_clock = imageClockFor(this);
    m_longPressTimer.cancel();
    const QPointer<OrvatZoomableView> self(this);
    m_longPressTimer = m_clock->singleShot(kLongPress, [self] {
        // The view may be gone, or the press over or turned into a drag or pinch, by the time the
        // timer fires. Setting m_longPressed before the signal keeps the later release from also
        // counting as a tap.
        if (!self || !self->m_active || self->m_moved || self->m_maxPointers > 1)
            return;
        self->m_longPressed = true;
        emit self->longPressed();
    });
}

void OrvatZoomableView::beginGesture(QPointF point)
{
    m_active = true;
    m_moved = false;
    m_longPressed = false;
    m_maxPointers = 1;
    m_startPoint = m_lastPoint = point;
    // Panning is computed from these start values, not added up per move, so clamping at an edge
    // builds up no error: the content follows again once the pointer comes back.
    m_startScale = m_scale;
    m_startTranslation = m_translation;
    startLongPress();
}

void OrvatZoomableView::moveGesture(QPointF point)
{
    if (!m_active)
        return;
    m_lastPoint = point;
    // A shift of 6 by 5 is about 7.8 and still a tap; 6 by 6 is about 8.5 and a drag. Once set,
    // m_moved stays set even if the pointer returns.
    if (!m_moved && distance(point, m_startPoint) > kSlop) {
        m_moved = true;
        m_longPressTimer.cancel();
    }
    // Content that fits the view stays centred here, yet the movement still counts, so dragEnded
    // also reports drags made without zoom.
    if (m_moved && m_maxPointers == 1)
        setTransform(m_scale, m_startTranslation + (point - m_startPoint));
}

void OrvatZoomableView::endGesture(QPointF point)
{
    if (!m_active)
        return;
    m_active = false;
    m_lastPoint = point;
    m_longPressTimer.cancel();
    const ImageDragGesture gesture{m_maxPointers, m_startScale, m_scale, point - m_startPoint};
    // A gesture ends in dragEnded or in tapped, not both; a long press released without moving
    // gives neither.
    const bool tap = !m_moved && !m_longPressed && m_maxPointers == 1;
    const QPointer<OrvatZoomableView> self(this);
    if (m_moved || m_maxPointers > 1)
        emit dragEnded(gesture);
    if (self && tap)
        emit tapped(m_content ? QPointF(m_content->mapFrom(this, point.toPoint())) : point);
}

void OrvatZoomableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right click reports at once on press and starts no gesture, so its release does
        // nothing.
        emit longPressed();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    beginGesture(event->position());
}

void OrvatZoomableView::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        moveGesture(event->position());
}

void OrvatZoomableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        endGesture(event->position());
}

void OrvatZoomableView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of 120 is a quarter step, a factor of about 1.19, and four notches double the
        // scale. Being exponential, a notch back undoes a notch forward within the limits.
        const qreal steps = event->angleDelta().y() / kWheelPerDoubling;
        zoomTo(m_scale * std::pow(2.0, steps), event->position());
        event->accept();
        return;
    }
    // At this scale the content fits the view and cannot pan, so the event is left for the parent,
    // for instance to scroll.
    if (m_scale <= 1.0) {
        event->ignore();
        return;
    }
    // Exact pixel deltas are preferred; without them a notch of 120 moves the content 60 pixels.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 2
                                                       : QPointF(event->pixelDelta());
    setTransform(m_scale, m_translation + delta);
    event->accept();
}

void OrvatZoomableView::touch(QTouchEvent *event)
{
    const QList<QEventPoint> &points = event->points();
    int down = 0;
    QPointF centroid;
    for (const QEventPoint &point : points) {
        if (point.state() != QEventPoint::Released) {
            ++down;
            centroid += point.position();
        }
    }
    // Must come before the pinch branch: it resets m_maxPointers to 1, which the branch reads to
    // recognise a new pinch.
    if (event->type() == QEvent::TouchBegin)
        beginGesture(points.isEmpty() ? QPointF() : points.first().position());
    if (down > 0)
        centroid /= down;

    if (down >= 2) {
        const qreal spread = distance(points.at(0).position(), points.at(1).position());
        // Starts a pinch, or restarts it after a finger was lifted, from the current scale so that
        // nothing jumps. Later moves scale by the ratio of distances: from 100 to 150 at scale 1
        // gives 1.5. The anchor is kept under the moving centroid, so two fingers also pan.
        if (m_maxPointers < 2 || m_pinchDistance <= 0) {
            m_longPressTimer.cancel();
            m_moved = true;
            m_pinchDistance = spread;
            m_pinchScale = m_scale;
            m_pinchAnchor = (centroid - m_translation) / m_scale;
        } else if (spread > 0) {
            const qreal next =
                std::clamp(m_pinchScale * spread / m_pinchDistance, minScale, maxScale);
            setTransform(next, centroid - m_pinchAnchor * next);
        }
        m_maxPointers = std::max(m_maxPointers, down);
        m_lastPoint = centroid;
    } else if (down == 1) {
        // Makes a returning second finger start a fresh pinch. The remaining finger does not pan,
        // since m_maxPointers stays above 1 until the gesture ends.
        m_pinchDistance = 0;
        if (m_maxPointers == 1)
            moveGesture(centroid);
    }
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        // With no finger down the centroid is useless: a single finger ends at its release
        // position, a pinch at its last centroid.
        QPointF last = m_lastPoint;
        if (m_maxPointers == 1 && !points.isEmpty())
            last = points.first().position();
        m_pinchDistance = 0;
        endGesture(last);
    }
    event->accept();
}

bool OrvatZoomableView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(static_cast<QTouchEvent *>(event));
        // Touch events must be reported as handled: Qt otherwise stops sending updates after an
        // unaccepted begin and may synthesise mouse events instead.
        return true;
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is a relative change: 0.1 multiplies the scale by 1.1.
            zoomTo(m_scale * (1.0 + gesture->value()), gesture->position());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace orvat
