/*
 * Works out which tab a swipe leads to, and keeps at most one consumer per tab, each registered
 * under a fresh handle. Asking a consumer and requesting a switch are separate steps: neither
 * triggers the other, so the caller joins them.
 */
#include "primary_tab_swipe_controller.h"

namespace orvat {

namespace {
constexpr int lastTab = 4;
}

std::optional<int> primarySwipeTarget(int index, PrimaryTabSwipeDirection direction,
                                      bool innerViewConsumes)
{
    if (innerViewConsumes)
        return std::nullopt;
    // Left from 3 gives 4; left from 4 gives nothing.
    if (direction == PrimaryTabSwipeDirection::left && index < lastTab)
        return index + 1;
    if (direction == PrimaryTabSwipeDirection::right && index > 0)
        return index - 1;
    return std::nullopt;
}

PrimaryTabSwipeController::PrimaryTabSwipeController(SwipeRequest request)
    : m_request(std::move(request))
{}

PrimaryTabSwipeController::Handle PrimaryTabSwipeController::registerConsumer(int tab,
                                                                              Consumer consumer)
{
    const Handle handle = m_next++;
    m_consumers.insert(tab, Entry{handle, std::move(consumer)});
    return handle;
}

void PrimaryTabSwipeController::unregisterConsumer(int tab, Handle handle)
{
    const auto it = m_consumers.constFind(tab);
    // If a new page registers before the old one leaves, the old handle 1 no longer matches the
    // entry's 2, and the new consumer stays.
    if (it != m_consumers.cend() && it->handle == handle)
        m_consumers.remove(tab);
}

bool PrimaryTabSwipeController::innerTabConsumes(int tab, PrimaryTabSwipeDirection direction) const
{
    const auto it = m_consumers.constFind(tab);
    return it != m_consumers.cend() && it->consumer && it->consumer(direction);
}

void PrimaryTabSwipeController::requestPrimaryTabSwipe(int tab,
                                                       PrimaryTabSwipeDirection direction) const
{
    // The request may be empty by default, and calling an empty std::function throws.
    if (m_request)
        m_request(tab, direction);
}

} // namespace orvat
