#pragma once

class QAbstractButton;
class QKeyEvent;

namespace orvat {

// Makes a stock button pleasant from the keyboard: Enter and Return click it
// when it has focus, as Space already does (stock push buttons only take Enter
// inside dialogs), and the dynamic property "orvatKeyboardFocus" is true while
// it has focus that came from the keyboard, so style sheets can draw a focus
// ring that a mouse click does not bring up.
void installButtonKeyboardSupport(QAbstractButton *button);

// For hand-painted buttons: Enter or Return, unless held down, clicks `button`.
// False leaves the key to the button.
bool clicksOnEnter(QAbstractButton *button, QKeyEvent *event);

} // namespace orvat
