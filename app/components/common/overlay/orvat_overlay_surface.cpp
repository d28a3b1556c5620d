/*
 * Runs a modal surface from insertion to its result. Presenting puts the surface on the root
 * layer, hooks it to its entry and animates progress from 0 to 1; closing animates back to 0, and
 * reaching 0 dismisses the entry. Progress drives both the surface's opacity and the barrier,
 * which is painted and hit-tested through an event filter on the parent frame. The closing flag is
 * raised once and never lowered: it guards against repeated closes, and the awaited result gets
 * either the closing value or an empty one.
 */
#include "orvat_overlay_surface.h"

#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "orvat_overlay_context.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace orvat {

OrvatOverlaySurface::OrvatOverlaySurface(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orvat-overlay-surface"));
}

OrvatOverlaySurface::~OrvatOverlaySurface()
{
    // The animation callback captures this object, so it must not run during or after teardown.
    m_animation.stop();
    // Destroyed with its window: waiters resume after the teardown, not in it.
    if (!m_result.isDone() && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [result = m_result]() mutable { result.complete(); });
    }
}

QCoro::Task<std::any> OrvatOverlaySurface::present(const QWidget *context,
                                                   OrvatOverlaySurface *surface,
                                                   OverlayOptions options)
{
    // This copy is needed because the surface is deleted below when there is no layer, while the
    // caller still has to get a completed task.
    PendingResult result = surface->m_result;
    OverlayLayer *layer = rootOverlayLayer(context);
    if (!layer) {
        delete surface;
        result.complete();
        return result.wait();
    }
    surface->m_layer = layer;
    surface->m_barrierColor = options.barrierColor;
    surface->m_barrierDismissible = options.dismissOn.testFlag(DismissTrigger::BarrierClick);
    const QString barrierLabel = options.barrierLabel;
    // The surface paints and handles its barrier itself, so both follow its transitions.
    options.barrierColor = Qt::transparent;
    options.dismissOn &= ~DismissTriggers(DismissTrigger::BarrierClick);
    // Asks the virtual placeIn(), so a subclass decides its own position. The cast holds because
    // the content inserted with these options is the surface itself.
    options.placement = OverlayPlacement([](const QRect &area, const QWidget *content) {
        return static_cast<const OrvatOverlaySurface *>(content)->placeIn(area);
    });
    // Applied before insertion, so the surface does not flash fully shown before its opening
    // animation begins.
    surface->updateProgress(0);
    OverlayEntry *entry = layer->insert(surface, std::move(options));
    surface->attach(entry, barrierLabel);
    return result.wait();
}

void OrvatOverlaySurface::attach(OverlayEntry *entry, const QString &barrierLabel)
{
    m_entry = entry;
    if (m_dismissRequest)
        entry->setDismissRequestHandler(m_dismissRequest);
    // Reached both at the end of a closing animation and on a direct dismissal. In the first case
    // closing() has already been emitted and is not repeated; in the second m_closeValue is still
    // empty, so the waiter gets no value.
    connect(entry, &OverlayEntry::dismissed, this, [this] {
        m_animation.stop();
        if (!m_closing) {
            m_closing = true;
            emit closing();
        }
        m_result.complete(m_closeValue);
    });
    if (QWidget *frame = parentWidget()) {
        frame->installEventFilter(this);
        if (m_barrierDismissible)
            frame->setAccessibleName(barrierLabel);
    }
    presented();
    animateTo(1.0, m_transition.open, m_transition.openCurve);
}

bool OrvatOverlaySurface::isCurrent() const
{
    return m_entry && !m_entry->isDismissed() && !m_closing && m_layer &&
           m_layer->topModal() == m_entry;
}

OverlayEntry *OrvatOverlaySurface::entry() const
{
    return m_entry;
}

OverlayLayer *OrvatOverlaySurface::layer() const
{
    return m_layer;
}

QRect OrvatOverlaySurface::placeIn(const QRect &area) const
{
    // A hint 400 wide in an area 320 wide is cut to 320; the height is then asked for again at
    // 320, since wrapped content grows taller, and capped at the area's height.
    QSize size = sizeHint().expandedTo(minimumSizeHint()).boundedTo(area.size());
    if (hasHeightForWidth())
        size.setHeight(std::min(heightForWidth(size.width()), area.height()));
    QRect rect(QPoint(), size);
    rect.moveCenter(area.center());
    return rect;
}

Clock &OrvatOverlaySurface::clock()
{
    // The layer is null before presentation and again once it has been destroyed; the surface's
    // own clock serves then.
    return m_layer ? overlayClock(m_layer) : m_fallbackClock.get();
}

void OrvatOverlaySurface::close(std::any value)
{
    if (m_closing || m_result.isDone())
        return;
    // Set before closing() is emitted, so a listener that calls close() again returns early and
    // cannot replace the value.
    m_closing = true;
    m_closeValue = value;
    // Clicks on a closing surface land on its barrier, which swallows them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A closing() listener may delete the surface. The destructor then completes the result
    // instead, without the value.
    QPointer<OrvatOverlaySurface> self(this);
    emit closing();
    if (!self)
        return;
    // A transition that has nothing to run (closed before the opening one
    // moved) dismisses the entry at once, and that hands out the value too.
    PendingResult result = m_result;
    animateTo(0.0, m_transition.close, m_transition.closeCurve);
    // Waiters resume inside complete(); nothing of this object is touched after it.
    result.complete(std::move(value));
}

void OrvatOverlaySurface::setDismissRequestHandler(std::function<void()> handler)
{
    m_dismissRequest = std::move(handler);
    if (m_entry)
        m_entry->setDismissRequestHandler(m_dismissRequest);
}

void OrvatOverlaySurface::requestClose()
{
    if (m_closing || m_result.isDone())
        return;
    if (!m_dismissRequest) {
        close();
        return;
    }
    // A surface dragged to 0.6 returns to 1 here, so it is fully shown if the handler decides to
    // keep it open.
    settleOpen();
    // Called through a copy, because the handler may replace m_dismissRequest or destroy the
    // surface while it runs.
    const std::function<void()> handler = m_dismissRequest;
    handler();
}

void OrvatOverlaySurface::animateTo(qreal target, std::chrono::milliseconds duration,
                                    const QEasingCurve &curve)
{
    // Starts from the current progress, not from an end: closing at 0.4 fades from 0.4 to 0. Only
    // a value exactly equal to the target counts as the end.
    m_animation.start(clock(), m_progress, target, duration, curve, [this, target](qreal value) {
        updateProgress(value);
        if (value != target)
            return;
        if (target >= 1.0) {
            emit opened();
        } else if (m_entry) {
            // The entry deletes this surface later, not inside this frame.
            m_entry->dismiss();
        }
    });
}

void OrvatOverlaySurface::settleOpen()
{
    if (!m_closing)
        animateTo(1.0, m_transition.open, m_transition.openCurve);
}

void OrvatOverlaySurface::setProgress(qreal progress)
{
    // Stopping the closing animation here would leave the entry without its dismissal at progress
    // 0.
    if (m_closing)
        return;
    m_animation.stop();
    updateProgress(progress);
}

void OrvatOverlaySurface::updateProgress(qreal progress)
{
    m_progress = progress;
    applyProgress(progress);
    if (QWidget *frame = parentWidget(); frame && m_barrierColor.alpha() > 0)
        frame->update();
}

void OrvatOverlaySurface::applyProgress(qreal progress)
{
    // Fully shown needs no effect. Removing it also deletes it, so the next value below 1 creates
    // a new one.
    if (progress >= 1.0) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(progress);
}

void OrvatOverlaySurface::paintBarrier(QWidget *frame)
{
    if (m_barrierColor.alpha() == 0)
        return;
    QColor color = m_barrierColor;
    // The barrier's own alpha is scaled by progress: 0.5 at progress 0.4 paints at 0.2. The clamp
    // keeps a curve that overshoots from giving an alpha out of range.
    color.setAlphaF(float(m_barrierColor.alphaF() * std::clamp(m_progress, 0.0, 1.0)));
    QPainter painter(frame);
    painter.fillRect(frame->rect(), color);
}

bool OrvatOverlaySurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parentWidget())
        return QWidget::eventFilter(watched, event);
    // The filter runs before the frame handles the event, so the barrier lies under whatever the
    // frame paints itself. Returning false lets that painting go on.
    if (event->type() == QEvent::Paint) {
        paintBarrier(parentWidget());
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && m_barrierDismissible) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The click is in frame coordinates and visibleRect() in the surface's own, hence the
        // shift by pos(): a visible part starting at (10, 10) of a surface at (100, 80) starts at
        // (110, 90).
        const bool onBarrier =
            !visibleRect().translated(pos()).contains(mouse->position().toPoint());
        if (onBarrier && mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton)
            requestClose();
        // The frame still takes the event, so nothing below sees it.
    }
    return QWidget::eventFilter(watched, event);
}

bool popOverlay(const QWidget *widget, std::any value)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *surface = qobject_cast<OrvatOverlaySurface *>(w)) {
            // The nearest surface decides. If it is already closing, the search stops instead of
            // closing an outer surface by mistake.
            if (surface->isClosing())
                return false;
            surface->close(std::move(value));
            return true;
        }
    }
    return false;
}

bool setOverlayDismissRequestHandler(const QWidget *widget, std::function<void()> handler)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *surface = qobject_cast<OrvatOverlaySurface *>(w)) {
            surface->setDismissRequestHandler(std::move(handler));
            return true;
        }
    }
    return false;
}

} // namespace orvat
