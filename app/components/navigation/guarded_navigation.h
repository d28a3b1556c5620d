#pragma once

#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Navigation and modals that swallow double taps. Each navigator keeps two
// guards (navigations, modals) for as long as it lives: a second call while
// one is under way, or within 500 ms of the last accepted navigation, opens
// nothing. Time is the app clock's.
class GuardedNavigation
{
public:
    using Action = std::function<QCoro::Task<std::any>()>;

    // The action's result; nothing when swallowed or `context` is gone.
    static QCoro::Task<std::optional<std::any>> runGuardedNavigation(QPointer<QWidget> context,
                                                                     Action action);
    // Pushes `location` and resolves with what the page is popped with; empty
    // when swallowed. Once the page is popped the next navigation from below
    // is accepted at once.
    static QCoro::Task<std::any> pushGuarded(QPointer<QWidget> context, QString location,
                                             std::any extra = {});
    // The push of an action that runGuardedNavigation() runs (a look-up
    // first, then the page): the guard is held already, so a second
    // pushGuarded() would be swallowed by it.
    static QCoro::Task<std::any> pushWithinGuard(QPointer<QWidget> context, QString location,
                                                 std::any extra = {});
    // Shows a dialog or sheet (the action) unless one is open already; the
    // next one opens at once after it closes.
    static QCoro::Task<std::optional<std::any>> runGuardedModal(QPointer<QWidget> context,
                                                                Action action);
};

} // namespace orvat
