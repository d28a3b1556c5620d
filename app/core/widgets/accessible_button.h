#pragma once

#include <QAccessible>

class QAbstractButton;

namespace orvat {

// How the app's buttons meet assistive technology (a screen reader, AT-SPI
// clients). Every accessible action of a button ("Press", "Toggle", "ShowMenu")
// clicks it, so whatever a click does happens whatever drives the button: a
// check box whose page decides its value (the agreement toggle, an interest
// tag) asks the page, as a click does, instead of flipping its own tick.
// Names follow what the button shows: its accessible name when one is set,
// else its text, else its tooltip.
//
// Installed once per process (idempotent): by the theme, and by the kit's
// buttons for windows built without it. Tool buttons and push buttons with
// a menu keep Qt's own handling.
void installAccessibleButtons();

// The role a button is announced with when it is not a plain button, check
// box or radio button (a tab of a tab bar: QAccessible::PageTab; a button
// that opens a menu: QAccessible::ButtonMenu). Set it before the button is
// first shown.
void setAccessibleButtonRole(QAbstractButton *button, QAccessible::Role role);

} // namespace orvat
