/*
 * Runs focusRingAfter() over a table of focus events, each with the ring state before the event
 * and the state expected after it.
 */
#include "app/components/common/buttons/focus_ring.h"

#include <QFocusEvent>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(FocusRing, ShowsForKeyboardFocusAndSurvivesWindowSwitches)
{
    struct Case
    {
        QEvent::Type type;
        Qt::FocusReason reason;
        bool before;
        bool after;
    };
    // Where an event decides the ring, `before` is the opposite of `after`, so returning the old
    // state unchanged would fail. Window activation must carry the old state over, so its FocusIn
    // appears with both values.
    const Case cases[] = {
        {QEvent::FocusIn, Qt::TabFocusReason, false, true},
        {QEvent::FocusIn, Qt::BacktabFocusReason, false, true},
        {QEvent::FocusIn, Qt::ShortcutFocusReason, false, true},
        {QEvent::FocusIn, Qt::MouseFocusReason, true, false},
        {QEvent::FocusIn, Qt::OtherFocusReason, true, false},
        {QEvent::FocusIn, Qt::ActiveWindowFocusReason, true, true},
        {QEvent::FocusIn, Qt::ActiveWindowFocusReason, false, false},
        {QEvent::FocusOut, Qt::ActiveWindowFocusReason, true, true},
        {QEvent::FocusOut, Qt::PopupFocusReason, true, true},
        {QEvent::FocusOut, Qt::TabFocusReason, true, false},
        {QEvent::FocusOut, Qt::MouseFocusReason, true, false},
    };
    for (const auto &c : cases) {
        // Names the row in a failure message, since the rows share one expectation.
        SCOPED_TRACE(testing::Message()
                     << c.type << " reason " << c.reason << " from " << c.before);
        const QFocusEvent event(c.type, c.reason);
        EXPECT_EQ(focusRingAfter(event, c.before), c.after);
    }
}

} // namespace
} // namespace orvat
