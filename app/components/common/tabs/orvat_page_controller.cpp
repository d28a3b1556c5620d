/*
 * Holds a fractional page position and moves it at once or by a clock animation. Both ways end in
 * setPosition(), which clamps the value, stores it and emits positionChanged(), so listeners
 * follow one number. The page view attaches itself when built and detaches when destroyed; without
 * a view there is no page count to clamp to.
 */
#include "orvat_page_controller.h"

#include "orvat_page_view.h"

namespace orvat {

OrvatPageController::OrvatPageController(int initialPage, QObject *parent)
    : QObject(parent)
    , m_initialPage(initialPage)
    , m_position(initialPage)
{}

OrvatPageController::~OrvatPageController()
{
    m_animation.stop();
    if (m_view)
        m_view->controllerDestroyed();
}

std::optional<qreal> OrvatPageController::page() const
{
    if (!m_view)
        return std::nullopt;
    return m_position;
}

void OrvatPageController::jumpToPage(int page)
{
    m_animation.stop();
    setPosition(page);
}

void OrvatPageController::animateToPage(int page, std::chrono::milliseconds duration,
                                        const QEasingCurve &curve)
{
    // Clamped before the start, so with three pages a request for page 5 eases to 2 instead of
    // running into the end at full speed.
    const qreal target = clamped(page);
    m_animation.start(m_clock.get(), m_position, target, duration, curve,
                      [this](qreal value) { setPosition(value); });
}

void OrvatPageController::setClock(Clock *clock)
{
    m_animation.stop();
    m_clock.set(clock);
}

void OrvatPageController::attach(OrvatPageView *view)
{
    m_view = view;
    // Brings a position set before the page count was known into range: 7 becomes 2 in a view of
    // three pages.
    setPosition(m_position);
}

void OrvatPageController::detach(OrvatPageView *view)
{
    // A view that is no longer the attached one must not cut off its successor.
    if (m_view != view)
        return;
    m_animation.stop();
    m_view = nullptr;
}

void OrvatPageController::setPosition(qreal position)
{
    position = clamped(position);
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged(position);
}

qreal OrvatPageController::clamped(qreal position) const
{
    if (!m_view)
        return position;
    const int last = std::max(0, m_view->pageCount() - 1);
    return std::clamp(position, 0.0, qreal(last));
}

} // namespace orvat
