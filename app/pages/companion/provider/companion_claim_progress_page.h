#pragma once

#include "app/components/companion/companion_step_strip.h"
#include "app/models/companion/companion_booking.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvat {

class CompanionAsync;
class CompanionScaffold;
class OrvatIconButton;
class ProviderContainer;

// "预约进度": a claimed order followed through the buyer's confirmation and
// payment, with the way back to the workbench and, while the buyer has not
// decided, the withdrawal of the claim.
class CompanionClaimProgressPage : public QWidget
{
    Q_OBJECT
public:
    CompanionClaimProgressPage(ProviderContainer &container, QString bookingId,
                               QWidget *parent = nullptr);
    ~CompanionClaimProgressPage() override;

    // The headline and sub-line of a booking's progress.
    static QString headline(const CompanionBooking &booking);
    static QString subline(const CompanionBooking &booking);
    // 2 once in force, 1 awaiting payment, else 0.
    static int step(const CompanionBooking &booking);

    const QString &bookingId() const { return m_id; }
    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *bookingView() const { return m_view; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    // The content's buttons; null while absent.
    QPushButton *orderButton() const { return m_order; }
    QPushButton *workbenchButton() const { return m_workbench; }
    QPushButton *withdrawButton() const { return m_withdraw; }
    CompanionStepStrip *stepStrip() const { return m_steps; }

    void withdraw();

private:
    static QCoro::Task<> runWithdraw(QPointer<CompanionClaimProgressPage> self,
                                     CompanionBooking booking);

    void update();
    QWidget *build(const CompanionBooking &booking);

    ProviderContainer &m_container;
    const QString m_id;
    ProviderWatcher m_watcher;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_view = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    QPointer<QPushButton> m_order;
    QPointer<QPushButton> m_workbench;
    QPointer<QPushButton> m_withdraw;
    QPointer<CompanionStepStrip> m_steps;
};

} // namespace orvat
