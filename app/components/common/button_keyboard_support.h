#pragma once

class QAbstractButton;

namespace orvat {

// Makes a stock button pleasant from the keyboard: Enter and Return click it
// when it has focus, as Space already does (stock push buttons only take Enter
// inside dialogs), and the dynamic property "orvatKeyboardFocus" is true while
// it has focus that came from the keyboard, so style sheets can draw a focus
// ring that a mouse click does not bring up.
void installButtonKeyboardSupport(QAbstractButton *button);

} // namespace orvat
