/*
 * Limits a row's drag and decides on release, by position or leftward speed, whether it stays
 * open.
 */
#include "conversation_delete_swipe_rule.h"

#include <algorithm>

namespace orvat::ConversationDeleteSwipeRule {

qreal dragged(qreal offset, qreal delta)
{
    return std::clamp(offset + delta, leftmostOffset, qreal(0));
}

bool opensOnRelease(qreal offset, qreal velocity)
{
    // Exactly -28 opens the row; exactly -350 px/s alone does not.
    return offset <= openThreshold || velocity < -flingVelocity;
}

} // namespace orvat::ConversationDeleteSwipeRule
