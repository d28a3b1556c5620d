#pragma once

#include <QtGlobal>

namespace orvat {

// Where a conversation row may sit while it is dragged sideways and where it
// comes to rest: closed at 0, open at -76 with "删除" behind it.
namespace ConversationDeleteSwipeRule {

inline constexpr qreal openOffset = -76;
// Released at or beyond this, the row opens.
inline constexpr qreal openThreshold = -28;
// A release faster than this to the left (px/s) opens the row wherever it is.
inline constexpr qreal flingVelocity = 350;
// The furthest a drag takes the row.
inline constexpr qreal leftmostOffset = -96;

// The offset after a drag moved by `delta` from `offset`: never right of 0,
// never left of the leftmost offset.
qreal dragged(qreal offset, qreal delta);
// Whether a release at `offset` with `velocity` (px/s, negative to the
// left) leaves the row open.
bool opensOnRelease(qreal offset, qreal velocity);

} // namespace ConversationDeleteSwipeRule

} // namespace orvat
