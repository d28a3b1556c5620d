#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "framework/routing/overlay_options.h"
#include "framework/routing/pending_result.h"

#include <QPointer>
#include <QWidget>
#include <any>
#include <chrono>
#include <functional>

namespace orvat {

class OverlayEntry;
class OverlayLayer;

// The content of a modal overlay entry that animates in and out on the
// overlay clock: the base of the kit's dialogs, sheets and menus.
//
// Closing is a transition too: close() settles the result at once, then the
// surface plays its closing animation while it and its barrier still swallow
// clicks (a double click never reaches the page below) before the entry goes.
// The barrier fades with the surface. A barrier click closes the surface the
// same way when the options allow it; the back action (Escape) removes it at once.
class OrvatOverlaySurface : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatOverlaySurface(QWidget *parent = nullptr);
    ~OrvatOverlaySurface() override;

    // Puts `surface` on the root overlay layer around `context` (the layer
    // takes it) and resolves with the value it closes with; empty when it is
    // dismissed, its window goes, or `context` has no overlay layer.
    static QCoro::Task<std::any> present(const QWidget *context, OrvatOverlaySurface *surface,
                                         OverlayOptions options = OverlayOptions::modal());

    // Settles the result with `value` and plays the closing transition. Only
    // the first call counts.
    void close(std::any value = {});
    // What a dismissal the user asks for does (a barrier click or the back
    // action the options allow, a sheet dragged down): with a handler, the
    // handler runs instead and the content closes the surface, or not, by its
    // own rule (a draft that would be lost asks first).
    void setDismissRequestHandler(std::function<void()> handler);
    bool isClosing() const { return m_closing; }
    // Presented, not closing, and the top modal of its layer.
    bool isCurrent() const;
    // 0 (gone) to 1 (fully shown).
    qreal progress() const { return m_progress; }
    OverlayEntry *entry() const;
    OverlayLayer *layer() const;

    // Where the surface sits in the overlay area; by default its size hint,
    // centred.
    virtual QRect placeIn(const QRect &area) const;
    // The part of the surface that is not shadow or margin, in its own
    // coordinates; a click outside it is a click on the barrier.
    virtual QRect visibleRect() const { return rect(); }

signals:
    // The opening transition ended.
    void opened();
    // close() was called, or the surface was dismissed.
    void closing();

protected:
    struct Transition
    {
        std::chrono::milliseconds open{150};
        std::chrono::milliseconds close{150};
        QEasingCurve openCurve{QEasingCurve::OutCubic};
        QEasingCurve closeCurve{QEasingCurve::InCubic};
    };
    void setTransition(const Transition &transition) { m_transition = transition; }

    // Shows the surface at `progress`; the default fades it.
    virtual void applyProgress(qreal progress);
    // Called once the surface is on its layer, to put the focus where it belongs.
    virtual void presented() {}

    Clock &clock();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // For surfaces the user moves by hand (a sheet dragged down): sets the
    // progress at once, or animates it back to fully shown.
    void setProgress(qreal progress);
    void settleOpen();
    // The user asked to close: the dismiss-request handler (the surface
    // settles open first), else close().
    void requestClose();

private:
    void attach(OverlayEntry *entry, const QString &barrierLabel);
    void animateTo(qreal target, std::chrono::milliseconds duration, const QEasingCurve &curve);
    void updateProgress(qreal progress);
    void paintBarrier(QWidget *frame);

    PendingResult m_result;
    QPointer<OverlayLayer> m_layer;
    QPointer<OverlayEntry> m_entry;
    QColor m_barrierColor = Qt::transparent;
    bool m_barrierDismissible = false;
    bool m_closing = false;
    std::any m_closeValue; // what close() was given, for a dismissal it causes
    std::function<void()> m_dismissRequest;
    qreal m_progress = 0;
    Transition m_transition;
    AnimationClock m_fallbackClock;
    ClockAnimation m_animation;
};

// Closes the surface around `widget` with `value`, as an action of a dialog or
// sheet does. False when `widget` is in no open surface.
bool popOverlay(const QWidget *widget, std::any value = {});
// Sets the dismiss-request handler of the surface around `widget` (see
// OrvatOverlaySurface::setDismissRequestHandler). False when there is none.
bool setOverlayDismissRequestHandler(const QWidget *widget, std::function<void()> handler);

} // namespace orvat
