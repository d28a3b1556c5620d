#pragma once

#include <any>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Whether the back action (Escape, Alt+Left, the mouse back button) may close
// a legal page.
enum class LegalPageBack { Allowed, Refused };

// Shows `page` as a page route above everything of `context`'s application
// (on its outermost overlay layer): it fills the window, hides what is below
// (from view and from assistive technology) and holds the keyboard focus.
// Completes when the page is closed. Without an
// overlay layer the page is dropped and the task completes at once.
QCoro::Task<> pushLegalPage(QWidget *context, QWidget *page,
                            LegalPageBack back = LegalPageBack::Allowed);

// pushLegalPage for a page that answers: completes with the value the page
// is closed with (closeLegalPage's `result`), empty when it is closed by the
// back action, its own back button or its layer going away.
QCoro::Task<std::any> pushPageForResult(QWidget *context, QWidget *page,
                                        LegalPageBack back = LegalPageBack::Allowed);

// Closes the legal page route that holds `widget` with `result`; false when
// none does.
bool closeLegalPage(QWidget *widget, std::any result = {});

} // namespace orvat
