#pragma once

#include "primary_tab_swipe_controller.h"

#include <functional>
#include <optional>

namespace orvat {

// What an inner horizontal scroll view of a primary page reports while the
// user scrolls it.
struct HorizontalScrollEvent
{
    enum class Kind { start, update, overscroll, end };

    Kind kind = Kind::update;
    int depth = 0; // 0: the view itself, not one nested in it
    bool horizontal = true;
    bool startedByDrag = false;     // for a start
    std::optional<qreal> dragDelta; // the drag's movement along the axis; none without a drag
    qreal position = 0;
    qreal minExtent = 0;
    qreal maxExtent = 0;
};

// Turns a drag that keeps pulling an inner horizontal view past its first or
// last item into a tab switch: 72 px past the start goes to the previous tab,
// 72 px past the end to the next one. Nothing switches while a text field is
// being edited, even if editing began during the drag.
class PrimaryTabBoundarySwipe
{
public:
    static constexpr qreal threshold = 72;
    using Callback = std::function<void(PrimaryTabSwipeDirection)>;

    // `editing` answers whether a text field is being edited now.
    explicit PrimaryTabBoundarySwipe(std::function<bool()> editing);

    // Follows one event; always false, so the event goes on to others.
    bool handle(const HorizontalScrollEvent &event, Callback callback);
    void endDrag();
    void cancelDrag();

    qreal edgeDrag() const { return m_edgeDrag; }
    bool isDragActive() const { return m_dragActive; }

private:
    bool editingNow() const { return m_editing && m_editing(); }

    std::function<bool()> m_editing;
    Callback m_callback;
    qreal m_edgeDrag = 0;
    bool m_dragActive = false;
    bool m_editingSeen = false;
    bool m_atStart = false;
    bool m_atEnd = false;
};

} // namespace orvat
