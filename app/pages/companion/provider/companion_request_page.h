#pragma once

#include "app/models/companion/companion_booking.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace orvat {

class ActionGuard;
class CompanionAsync;
class CompanionScaffold;
class OrvatIconButton;
class ProviderContainer;

// "预约需求": one open request as a service person may read it before
// claiming (no name, phone or notes of the buyer), and the claim. A claim
// that succeeds puts the claim progress in this page's place; one that fails
// says why in "无法接单" (and not in the banner too).
class CompanionRequestPage : public QWidget
{
    Q_OBJECT
public:
    CompanionRequestPage(ProviderContainer &container, QString requestId,
                         QWidget *parent = nullptr);
    ~CompanionRequestPage() override;

    const QString &requestId() const { return m_id; }
    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *requestView() const { return m_view; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    QPushButton *claimButton() const { return m_claim; }

    // "抢占预约": ignored while a claim of this page runs.
    void claim();

private:
    static QCoro::Task<> runClaim(QPointer<CompanionRequestPage> self);
    static QCoro::Task<> claimBooking(QPointer<CompanionRequestPage> self,
                                      CompanionBooking booking);

    void update();
    QWidget *build(const CompanionBooking &booking);

    ProviderContainer &m_container;
    const QString m_id;
    ProviderWatcher m_watcher;
    std::unique_ptr<ActionGuard> m_guard;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_view = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    QPushButton *m_claim = nullptr;
};

} // namespace orvat
