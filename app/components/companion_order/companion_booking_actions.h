#pragma once

#include "app/models/companion/companion_booking.h"
#include "companion_booking_action.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace orvat {

class ActionGuard;

enum class CompanionActionsForm {
    Bar,   // the main action, and "换一位" beside accept
    Panel, // "预约管理": the further actions
};

// The buttons of a booking's life-cycle actions. The server decides what is
// allowed; this shows what passes the client's rules and runs the tapped one.
// Disabled while the runner sends (and, for a direct demand, while the
// booking reloads).
class CompanionBookingActions : public QWidget
{
    Q_OBJECT
public:
    CompanionBookingActions(ProviderContainer &container, CompanionBooking booking,
                            CompanionActionsForm form,
                            CompanionMainActionPlace mainAction = CompanionMainActionPlace::InBar,
                            ActionGuard *guard = nullptr, QWidget *parent = nullptr);
    ~CompanionBookingActions() override;

    const CompanionBooking &booking() const { return m_booking; }
    void setBooking(const CompanionBooking &booking);

    // The button of `action`, null when not shown; reject's bar button is "换一位".
    QPushButton *button(CompanionBookingAction action) const;
    // Whether any button is shown.
    bool isEmpty() const { return m_buttons.isEmpty(); }

    // What a tap on the action's button does.
    void trigger(CompanionBookingAction action);

private:
    void rebuild();
    void setShown(bool shown);
    void updateBusy();

    ProviderContainer &m_container;
    CompanionBooking m_booking;
    CompanionActionsForm m_form;
    CompanionMainActionPlace m_mainAction;
    ActionGuard *m_guard;
    ProviderWatcher m_watcher;
    QWidget *m_body = nullptr;
    QHash<CompanionBookingAction, QPushButton *> m_buttons;
};

// Runs one action of `booking` as a tap does: asks what it needs, sends it
// through the runner, re-reads what it changed. Every step after a dialog or
// picker stops when `context` is gone or the session changed.
QCoro::Task<> performCompanionBookingAction(QPointer<QWidget> context, ProviderContainer *container,
                                            CompanionBooking booking,
                                            CompanionBookingAction action);

// The pay action of this build: no payment channel exists on the desktop, so
// it only says where to pay; nothing is sent, with or without a trip change.
void payCompanionBooking(const QWidget *context, ProviderContainer &container,
                         const CompanionBooking &booking,
                         std::optional<QString> changeId = std::nullopt);

} // namespace orvat
