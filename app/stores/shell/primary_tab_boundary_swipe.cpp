/*
 * Follows one drag: the start event records the callback and the edges the view rests at, later
 * movement is summed, and the end compares the sum with the threshold. Edges are read only at the
 * start, so a drag that reaches one midway switches nothing.
 */
#include "primary_tab_boundary_swipe.h"

namespace orvat {

PrimaryTabBoundarySwipe::PrimaryTabBoundarySwipe(std::function<bool()> editing)
    : m_editing(std::move(editing))
{}

bool PrimaryTabBoundarySwipe::handle(const HorizontalScrollEvent &event, Callback callback)
{
    using Kind = HorizontalScrollEvent::Kind;
    if (event.depth != 0 || !event.horizontal)
        return false;
    if (event.kind == Kind::start) {
        m_callback = std::move(callback);
        m_edgeDrag = 0;
        m_dragActive = event.startedByDrag;
        m_editingSeen = editingNow();
        m_atStart = event.position <= event.minExtent;
        m_atEnd = event.position >= event.maxExtent;
    }
    // Once seen, editing blocks the rest of the drag, even if it stops before the end.
    if (!m_editingSeen)
        m_editingSeen = editingNow();
    if (m_dragActive && !m_editingSeen) {
        if (event.kind == Kind::update || event.kind == Kind::overscroll)
            m_edgeDrag += event.dragDelta.value_or(0);
        else if (event.kind == Kind::end)
            endDrag();
    }
    if (event.kind == Kind::end)
        m_dragActive = false;
    return false;
}

void PrimaryTabBoundarySwipe::endDrag()
{
    const bool wasActive = m_dragActive;
    m_dragActive = false;
    if (!wasActive || m_editingSeen || editingNow() || !m_callback)
        return;
    // Movement is signed: from the first item, 40 + 35 = 75 goes right, but 40 - 10 = 30 does
    // nothing.
    if (m_atStart && m_edgeDrag >= threshold)
        m_callback(PrimaryTabSwipeDirection::right);
    else if (m_atEnd && m_edgeDrag <= -threshold)
        m_callback(PrimaryTabSwipeDirection::left);
}

void PrimaryTabBoundarySwipe::cancelDrag()
{
    m_dragActive = false;
    m_edgeDrag = 0;
}

} // namespace orvat
