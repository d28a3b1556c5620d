#pragma once

#include <QHash>
#include <functional>
#include <optional>

namespace orvat {

enum class PrimaryTabSwipeDirection {
    left,  // to the next tab (index + 1)
    right, // to the previous tab (index - 1)
};

// The tab a swipe leads to from `index`, or nothing: nothing when the inner
// view takes the swipe, or at either end.
std::optional<int> primarySwipeTarget(int index, PrimaryTabSwipeDirection direction,
                                      bool innerViewConsumes);

// Lets the inner horizontal views of the primary pages (carousels, inner
// tabs) take a swipe before the shell switches tabs, and ask the shell to
// switch when they are at an edge. One per shell.
class PrimaryTabSwipeController
{
public:
    // Answers whether the inner view takes a swipe in that direction.
    using Consumer = std::function<bool(PrimaryTabSwipeDirection)>;
    using Handle = quint64;
    using SwipeRequest = std::function<void(int index, PrimaryTabSwipeDirection)>;

    explicit PrimaryTabSwipeController(SwipeRequest request = {});

    // Replaces the tab's consumer; keep the handle to unregister it.
    Handle registerConsumer(int tab, Consumer consumer);
    // Removes the tab's consumer only when it is still the one of `handle`.
    void unregisterConsumer(int tab, Handle handle);
    // The consumer's answer; false when the tab has none.
    bool innerTabConsumes(int tab, PrimaryTabSwipeDirection direction) const;
    // Asks the shell to switch from `tab` in `direction`.
    void requestPrimaryTabSwipe(int tab, PrimaryTabSwipeDirection direction) const;

private:
    struct Entry
    {
        Handle handle;
        Consumer consumer;
    };

    SwipeRequest m_request;
    QHash<int, Entry> m_consumers;
    Handle m_next = 1;
};

} // namespace orvat
