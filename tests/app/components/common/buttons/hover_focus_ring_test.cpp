/*
 * Checks which key presses count as activation, then how a HoverFocusRing follows its widget. The
 * second test sends hover events straight to the widget but uses real focus changes, so it needs
 * an active window first.
 */
#include "app/components/common/buttons/hover_focus_ring.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(HoverFocusRing, OnlyPlainUnrepeatedEnterReturnOrSpaceActivates)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool activates;
    };
    // Enter carries KeypadModifier because Qt sets it for keys on the numeric keypad, so that
    // modifier still counts as plain. Control and Shift do not, and a held key must not activate
    // again.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, true},
        {Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {Qt::Key_Space, Qt::NoModifier, false, true},
        {Qt::Key_Space, Qt::NoModifier, true, false},
        {Qt::Key_Return, Qt::ControlModifier, false, false},
        {Qt::Key_Space, Qt::ShiftModifier, false, false},
        {Qt::Key_A, Qt::NoModifier, false, false},
        {Qt::Key_Escape, Qt::NoModifier, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers.toInt()
                                        << " repeat " << c.autoRepeat);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), c.autoRepeat);
        EXPECT_EQ(isActivationKey(event), c.activates);
    }
}

TEST(HoverFocusRing, FollowsHoverAndKeyboardFocusOfItsWidget)
{
    QWidget widget;
    widget.setFocusPolicy(Qt::StrongFocus);
    auto *highlight = new HoverFocusRing(&widget);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    widget.activateWindow();
    // A widget has keyboard focus only while its window is active; without this wait the focus
    // checks below could fail by timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));

    // Hover events are built by hand, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(highlight->hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
    EXPECT_FALSE(highlight->hovered());
    QApplication::sendEvent(&widget, &enter);
    // Hover must go away here without a Leave event.
    highlight->clearHover();
    EXPECT_FALSE(highlight->hovered());

    // Activating the window may already have focused the widget, and setFocus() on a focused
    // widget sends no new event. Clearing first makes sure the Tab reason arrives.
    widget.clearFocus();
    widget.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(widget.hasFocus());
    EXPECT_TRUE(highlight->ringShown());
    widget.clearFocus();
    EXPECT_FALSE(highlight->ringShown());
    widget.setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(highlight->ringShown()) << "a click hides the ring";
}

} // namespace
} // namespace orvat
