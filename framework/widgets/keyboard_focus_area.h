#pragma once

class QMouseEvent;
class QWidget;

namespace orvat {

// An area that keeps the keyboard focus where it is when a click lands on
// its empty space, so a form's field stays in edit (the sign-in form). Every
// other click on the app's pages that no control takes moves the focus away
// from the field being edited.
void setKeepsFocusOnClick(QWidget *area, bool keeps);
// True when `widget` is inside an area that keeps the focus.
bool keepsFocusOnClick(const QWidget *widget);
// True when `press`, as `receiver` gets it, landed inside such an area. A
// press nothing takes travels up to the parents; this answers for the widget
// under the pointer, whichever of them is asking.
bool keepsFocusOnPress(const QWidget *receiver, const QMouseEvent *press);

} // namespace orvat
