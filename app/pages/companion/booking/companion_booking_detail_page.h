#pragma once

#include "app/models/companion/companion_booking.h"
#include "companion_booking_layout.h"
#include "companion_payment_checks.h"
#include "framework/async/shared_task.h"
#include "framework/state/provider_container.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class CompanionBookingActions;
class CompanionCancellationSection;
class CompanionRefreshTicker;
class CompanionScaffold;
class OrvatPullRefreshArea;
struct CompanionRefreshFacts;

// The one page an order lives on, for its buyer, its service person and the
// buyer's on-site contact: the state in words, the trip, the people, costs,
// contact, progress, negotiated cancellation, records and the actions the
// service allows. It keeps itself fresh: every 15 s while shown and
// unfinished, on return to the window, on pull and on F5; a reload keeps the
// shown order (and the reader's place) until the new one arrives.
class CompanionBookingDetailPage : public QWidget
{
    Q_OBJECT
public:
    CompanionBookingDetailPage(ProviderContainer &container, QString bookingId,
                               QWidget *parent = nullptr);
    ~CompanionBookingDetailPage() override;

    const QString &bookingId() const { return m_bookingId; }
    // The order on screen, null while none is.
    const CompanionBooking *shownBooking() const;
    OrvatPullRefreshArea *scrollArea() const { return m_area; }
    // The section on screen, null when the order does not show it.
    QWidget *section(CompanionBookingSection section) const { return m_sections.value(section); }
    CompanionBookingActions *actionBar() const { return m_bar; }
    CompanionCancellationSection *cancellationSection() const { return m_cancellation; }
    QString title() const;
    // Whether the loading spinner or the error panel shows instead of an order.
    bool showsSpinner() const;
    bool showsError() const;
    // How often the sections were built (a reload of an unchanged order builds nothing).
    int sectionBuilds() const { return m_sectionBuilds; }
    const CompanionPaymentChecks &paymentChecks() const { return m_checks; }

    // Reloads the order; a reload already running is shared.
    SharedTask<> refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> loadLatest(QPointer<CompanionBookingDetailPage> self);
    static QCoro::Task<> checkAttempt(QPointer<CompanionBookingDetailPage> self, QString attemptId);
    static QCoro::Task<> showCommandError(QPointer<CompanionBookingDetailPage> self,
                                          std::exception_ptr error);

    void bookingChanged();
    void runnerChanged();
    void checkOpenAttempts(const CompanionBooking &booking);
    void show(const CompanionBooking &booking);
    void buildSections(const CompanionBooking &booking);
    QWidget *buildSection(CompanionBookingSection section, const CompanionBooking &booking);
    void showState();
    bool isCurrent() const;
    CompanionRefreshFacts refreshFacts() const;
    void open(const QString &location);
    void snack(const QString &text);

    ProviderContainer &m_container;
    QString m_bookingId;
    std::shared_ptr<const CompanionBooking> m_shown;
    CompanionScaffold *m_scaffold = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_sectionsHolder = nullptr;
    QHash<CompanionBookingSection, QWidget *> m_sections;
    CompanionBookingActions *m_bar = nullptr;
    CompanionCancellationSection *m_cancellation = nullptr;
    CompanionBookingActions *m_panel = nullptr;
    std::unique_ptr<CompanionRefreshTicker> m_ticker;
    ProviderSubscription m_bookingSubscription;
    ProviderSubscription m_runnerSubscription;
    std::optional<SharedTask<>> m_inflight;
    CompanionPaymentChecks m_checks;
    // The application's state as last reported; a page starts in a resumed one.
    bool m_appResumed = true;
    bool m_pulling = false;
    bool m_errorDialogShowing = false;
    int m_sectionBuilds = 0;
};

} // namespace orvat
