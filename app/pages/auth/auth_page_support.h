#pragma once

#include "framework/logging/logger.h"

#include <QString>
#include <any>
#include <exception>
#include <functional>
#include <initializer_list>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

class ProviderContainer;

// What the signed-out and onboarding pages share about where they stand and
// how they move on. A page outside any router (a test, a window of its own)
// counts as current and its navigation does nothing.
namespace AuthPage {

// The page is the top page of its navigator.
bool isRouteCurrent(const QWidget *page);

// Pushes `location` through the navigator's guard without waiting for the
// page to close; a double tap opens it once.
void open(QWidget *page, const QString &location, std::any extra = {});
// Shows a dialog through the navigator's guard without waiting for it; a
// second one while it is open does not show.
void openModal(QWidget *page, std::function<QCoro::Task<std::any>()> dialog);
// Replaces the navigation stack with `location`.
void go(QWidget *page, const QString &location);
// Closes the page.
void pop(QWidget *page);

// Tab and Shift+Tab move through `widgets` in this order (each field's
// editor before the button at its end), whatever order they were made in.
void chainTabOrder(std::initializer_list<QWidget *> widgets);

// The generic text of a failure that is no ApiException, where a page has none.
QString genericFailureText();
// The ApiException's message, or `generic` for anything else.
QString failureMessage(std::exception_ptr error, const QString &generic);
bool isApiException(std::exception_ptr error);
// One line under "orvat.auth": the action and the kind of failure, never its text.
void logFailure(const Logger &logger, const QString &action, std::exception_ptr error);
// A toast with the ApiException's message or the generic text; a failure that
// is no ApiException is logged too.
void showFailure(QWidget *page, ProviderContainer &container, const QString &action,
                 std::exception_ptr error);

} // namespace AuthPage

} // namespace orvat
