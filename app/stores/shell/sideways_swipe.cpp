/*
 * Presents a gesture to the boundary swipe as scroll events, with the inner tab's index as the
 * scroll position. Each move restarts the idle timer, so either the caller or the timer ends the
 * gesture.
 */
#include "sideways_swipe.h"

namespace orvat {

SidewaysSwipe::SidewaysSwipe(std::shared_ptr<Clock> clock, std::function<bool()> editing,
                             PrimaryTabBoundarySwipe::Callback handOver)
    : m_clock(std::move(clock))
    , m_boundary(std::move(editing))
    , m_handOver(std::move(handOver))
{}

SidewaysSwipe::~SidewaysSwipe()
{
    // The timer's callback captures `this` and must not fire after destruction.
    m_idle.cancel();
}

HorizontalScrollEvent SidewaysSwipe::event(HorizontalScrollEvent::Kind kind) const
{
    HorizontalScrollEvent e;
    e.kind = kind;
    e.position = m_position;
    e.minExtent = m_first;
    e.maxExtent = m_last;
    return e;
}

void SidewaysSwipe::move(qreal delta, bool ended, int position, int first, int last)
{
    m_position = position;
    m_first = first;
    m_last = last;
    if (!m_active) {
        m_active = true;
        m_dragged = 0;
        HorizontalScrollEvent start = event(HorizontalScrollEvent::Kind::start);
        start.startedByDrag = true;
        // The boundary reads its edges here: tab 0 of [0, 2] is at the start, so pulls adding up
        // to 72 hand over to the previous tab.
        m_boundary.handle(start, m_handOver);
    }
    m_dragged += delta;
    HorizontalScrollEvent pull = event(HorizontalScrollEvent::Kind::overscroll);
    pull.dragDelta = delta;
    m_boundary.handle(pull, m_handOver);
    m_idle.cancel();
    if (ended) {
        end();
        return;
    }
    m_idle = m_clock->singleShot(idle, [this] { end(); });
}

void SidewaysSwipe::end()
{
    m_idle.cancel();
    if (!m_active)
        return;
    // Cleared first, so a hand-over that calls end() again finds nothing to do.
    m_active = false;
    m_boundary.handle(event(HorizontalScrollEvent::Kind::end), m_handOver);
}

void SidewaysSwipe::cancel()
{
    m_idle.cancel();
    m_boundary.cancelDrag();
    m_active = false;
}

} // namespace orvat
