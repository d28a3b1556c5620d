#pragma once

#include "tests/support/virtual_clock_fixture.h"

#include <QPushButton>
#include <QWidget>
#include <chrono>

namespace orvat {

class OverlayLayer;

namespace test {

// The two pointer gestures that may close an overlay: a click beside it and
// the mouse's back button, each with what a failing case names it by.
struct DismissGesture
{
    const char *what;
    Qt::MouseButton button;
};
inline constexpr DismissGesture kDismissGestures[] = {
    {"a click beside", Qt::LeftButton},
    {"the mouse's back button", Qt::BackButton},
};

// A window whose page is one big button (clicks that reach the page count on
// it), with an overlay layer above it whose surfaces run on the test's clock.
class OverlayTestWindow : public VirtualClockTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A click the window routes to whatever is under `point`, as a user's would.
    void clickAt(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    void doubleClickAt(QPoint point);
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // `widget`'s rectangle in window coordinates.
    QRect rectOf(const QWidget *widget) const;
    QPoint centreOf(const QWidget *widget) const { return rectOf(widget).center(); }
    // Lets transitions finish and deferred deletions run.
    void finishTransitions();
    // Writes the window at both device pixel ratios for a person to look at.
    void snapshot(const QString &name);

    QWidget window;
    QPushButton *page = nullptr;
    OverlayLayer *layer = nullptr;
};

} // namespace test
} // namespace orvat
