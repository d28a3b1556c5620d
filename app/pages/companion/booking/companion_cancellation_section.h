#pragma once

#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_cancellation_request.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvat {

// The text of a cancellation request's status; "rejected" reads by whether
// the service still runs.
QString companionCancellationStatusText(const QString &requestStatus, const QString &bookingStatus);

// What the section shows for a loaded list of requests.
enum class CompanionCancellationMode {
    Hidden,  // nothing to list and nothing to file
    Foreign, // a request of another order: only a reload
    Shown,
};
CompanionCancellationMode
companionCancellationMode(const CompanionBooking &booking,
                          const QList<CompanionCancellationRequest> &requests);
// The buyer may ask to cancel a service under way while nothing is pending.
bool companionCancellationCanFile(const CompanionBooking &booking,
                                  const QList<CompanionCancellationRequest> &requests);

// Negotiated cancellation of a service under way: the buyer asks, the service
// person agrees (the service ends, the unserved part is refunded) or refuses.
// The page keeps one per booking ("cancellations-" + id), so a typed reason
// survives the page's rebuilds.
class CompanionCancellationSection : public QWidget
{
    Q_OBJECT
public:
    CompanionCancellationSection(ProviderContainer &container, CompanionBooking booking,
                                 QWidget *parent = nullptr);
    ~CompanionCancellationSection() override;

    void setBooking(const CompanionBooking &booking);

    QLineEdit *reasonField() const { return m_reason; }
    QPushButton *fileButton() const { return m_file; }
    QList<QPushButton *> decisionButtons() const { return m_decisionButtons; }
    bool isSubmitting() const { return m_submitting; }
    // Whether the section has anything to show now.
    bool hasContent() const { return m_hasContent; }

    void request();
    void decide(const CompanionCancellationRequest &request, bool accept);
    void reload();

private:
    static QCoro::Task<> runRequest(QPointer<CompanionCancellationSection> self);
    static QCoro::Task<> runDecision(QPointer<CompanionCancellationSection> self,
                                     CompanionCancellationRequest request, bool accept);

    void update();
    void rebuild(const QList<CompanionCancellationRequest> *requests, std::exception_ptr error,
                 bool loading);
    bool busy();
    void setShown(bool shown);

    struct Shown
    {
        std::optional<QList<CompanionCancellationRequest>> requests;
        std::exception_ptr error;
        bool loading = false;
        CompanionBooking booking;
        bool deciding = false;

        bool operator==(const Shown &other) const
        {
            return requests == other.requests && error == other.error && loading == other.loading &&
                   booking == other.booking && deciding == other.deciding;
        }
    };

    ProviderContainer &m_container;
    CompanionBooking m_booking;
    std::optional<Shown> m_shown;
    ProviderWatcher m_watcher;
    QWidget *m_body = nullptr;
    QLineEdit *m_reason = nullptr;
    QLabel *m_reasonError = nullptr;
    QPushButton *m_file = nullptr;
    QList<QPushButton *> m_decisionButtons;
    bool m_submitting = false;
    bool m_hasContent = false;
    std::optional<bool> m_deciding;
};

} // namespace orvat
