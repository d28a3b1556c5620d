#pragma once

#include <any>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Whether the back action (Escape, Alt+Left, the mouse back button) may close
// a pushed page.
enum class PushedPageBack { Allowed, Refused };

// Shows `page` over the current page, above everything of `context`'s
// application (on its outermost overlay layer), for pages that have no route
// of their own: it fills the window, hides what is below (from view and from
// assistive technology) and holds the keyboard focus. Completes with the
// value the page is closed with (closePushedPage's `result`), empty when it is
// closed by the back action, its own back button or its layer going away.
// Without an overlay layer the page is dropped and the task completes at once.
QCoro::Task<std::any> pushPageForResult(QWidget *context, QWidget *page,
                                        PushedPageBack back = PushedPageBack::Allowed);

// pushPageForResult for a page whose answer nobody reads.
QCoro::Task<> pushPageOver(QWidget *context, QWidget *page,
                           PushedPageBack back = PushedPageBack::Allowed);

// Closes the pushed page that holds `widget` with `result`; false when none
// does.
bool closePushedPage(QWidget *widget, std::any result = {});

} // namespace orvat
