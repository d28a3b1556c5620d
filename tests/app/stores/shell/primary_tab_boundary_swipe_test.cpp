/*
 * Feeds hand-made scroll events to the boundary swipe and checks when a drag past a carousel's
 * edge asks for another tab. A drag is a start event, some movement and an end event; the swipe
 * adds up the movement past the edge and reports a direction through the callback, which the
 * fixture collects in a list. The tests cover the distance, the edge and sign of the drag, and
 * what rules a drag out.
 */
#include "app/stores/shell/primary_tab_boundary_swipe.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

using Kind = HorizontalScrollEvent::Kind;
using Dir = PrimaryTabSwipeDirection;

// A carousel 0..500 wide, dragged by the user.
class BoundarySwipeTest : public ::testing::Test
{
protected:
    HorizontalScrollEvent event(Kind kind, qreal delta = 0, qreal position = 0)
    {
        HorizontalScrollEvent e;
        e.kind = kind;
        e.startedByDrag = true;
        e.dragDelta = delta;
        e.position = position;
        e.minExtent = 0;
        e.maxExtent = 500;
        return e;
    }

    // Drags from `position` by `deltas`, then lets go.
    void drag(qreal position, std::initializer_list<qreal> deltas,
              Kind overscroll = Kind::overscroll)
    {
        // The position stays the same throughout, like a view held against its edge; the deltas
        // alone carry the movement.
        swipe.handle(event(Kind::start, 0, position), record());
        for (qreal delta : deltas)
            swipe.handle(event(overscroll, delta, position), record());
        swipe.handle(event(Kind::end, 0, position), record());
    }

    PrimaryTabBoundarySwipe::Callback record()
    {
        return [this](Dir direction) { switches.push_back(direction); };
    }

    bool editing = false;
    // The swipe asks through the lambda, so a test can flip the flag in the middle of a drag.
    PrimaryTabBoundarySwipe swipe{[this] { return editing; }};
    std::vector<Dir> switches;
};

TEST_F(BoundarySwipeTest, SeventyTwoPixelsPastAnEdgeSwitches)
{
    drag(0, {40, 31});
    EXPECT_TRUE(switches.empty()) << "71 px is not enough";
    drag(0, {40, 32});
    EXPECT_EQ(switches, std::vector<Dir>{Dir::right}) << "past the start: the previous tab";
    switches.clear();
    // The same 72 px in the other direction, -50 and -22, this time reported as updates instead of
    // overscroll.
    drag(500, {-50, -22}, Kind::update);
    EXPECT_EQ(switches, std::vector<Dir>{Dir::left}) << "past the end: the next tab";
    switches.clear();
    drag(200, {-100});
    EXPECT_TRUE(switches.empty()) << "in the middle the view scrolls";
    drag(0, {-100});
    EXPECT_TRUE(switches.empty()) << "at the start, a drag towards the end scrolls";
}

TEST_F(BoundarySwipeTest, NothingSwitchesOnceATextFieldWasEdited)
{
    swipe.handle(event(Kind::start), record());
    swipe.handle(event(Kind::overscroll, 50), record());
    // The flag is on for one event alone. The movement adds up to 100 px, enough to switch, yet
    // the drag stays ruled out after the flag is off again.
    editing = true;
    swipe.handle(event(Kind::overscroll, 50), record());
    editing = false;
    swipe.handle(event(Kind::end), record());
    EXPECT_TRUE(switches.empty());
}

TEST_F(BoundarySwipeTest, OnlyTheViewsOwnHorizontalDragsCount)
{
    swipe.handle(event(Kind::start), record());
    // Nested and vertical events carry 200 px each, so either would be enough if it were counted.
    auto nested = event(Kind::overscroll, 200);
    nested.depth = 1;
    swipe.handle(nested, record());
    auto vertical = event(Kind::overscroll, 200);
    vertical.horizontal = false;
    swipe.handle(vertical, record());
    swipe.handle(event(Kind::end), record());
    EXPECT_TRUE(switches.empty());

    // The start event alone says the user did not drag; the overscroll after it still has
    // startedByDrag set, so the start decides for the whole scroll.
    auto fling = event(Kind::start);
    fling.startedByDrag = false;
    swipe.handle(fling, record());
    swipe.handle(event(Kind::overscroll, 200), record());
    swipe.handle(event(Kind::end), record());
    EXPECT_TRUE(switches.empty()) << "a scroll the user did not drag";

    swipe.handle(event(Kind::start), record());
    swipe.handle(event(Kind::overscroll, 200), record());
    // The 200 px are already past the limit and nothing has been reported yet: the switch waits
    // for the end event, so cancelling before it still works.
    swipe.cancelDrag();
    swipe.handle(event(Kind::end), record());
    EXPECT_TRUE(switches.empty()) << "cancelled";
}

} // namespace
