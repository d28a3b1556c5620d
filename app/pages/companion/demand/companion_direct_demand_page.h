#pragma once

#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_direct_demand.h"
#include "app/models/companion/companion_direct_demand_input.h"
#include "framework/json/json.h"
#include "framework/state/provider_container.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class CompanionAsync;
class CompanionScaffold;
class OrvatInputField;

enum class CompanionDemandMode {
    New,       // publish a new demand
    Revise,    // change time, people and notes of a demand still waiting
    Republish, // quote an existing demand afresh; the old one closes
};

// The form fields, for the page's own bookkeeping and for tests.
enum class CompanionDemandField {
    Location,
    Duration,
    Offer,
    Adults,
    Children,
    Notes,
    ContactName,
    ContactPhone,
};

// The buyer's own demand: service, place, duration, date, people and price,
// quoted by the service and published for service persons to claim. Also
// revises a demand that still waits and re-publishes one at a fresh quote.
//
// A publish whose outcome stayed unknown is kept as it was sent, with the
// options it was made under; until it is settled by sending it again (same
// body, same idempotency key) the page refuses to close, so no second demand
// goes out by accident.
class CompanionDirectDemandPage : public QWidget
{
    Q_OBJECT
public:
    // `bookingId` revises, else `requoteBookingId` re-publishes, else new.
    CompanionDirectDemandPage(ProviderContainer &container, QString bookingId,
                              QString requoteBookingId, QWidget *parent = nullptr);
    ~CompanionDirectDemandPage() override;

    CompanionDemandMode mode() const { return m_mode; }
    QString title() const;
    CompanionScaffold *scaffold() const { return m_scaffold; }
    // The loading and error view, shown while the form cannot be.
    CompanionAsync *stateView() const { return m_stateView; }
    bool showsForm() const;
    bool showsNoServices() const;
    OrvatInputField *field(CompanionDemandField field) const { return m_fields.value(field); }
    QAbstractButton *serviceRow() const { return m_serviceRow; }
    QAbstractButton *dateRow() const { return m_dateRow; }
    QLabel *dateError() const { return m_dateError; }
    QCheckBox *agreement() const { return m_agreement; }
    QLabel *rulesText() const { return m_rules; }
    // Null while the bottom bar is not shown.
    QPushButton *submitButton() const { return m_submit; }
    QLabel *amountLabel() const { return m_amount; }
    bool hasPendingWrite() const { return m_pending != nullptr; }
    const QString &serviceType() const { return m_serviceType; }
    const std::optional<QDateTime> &startAt() const { return m_start; }

    // What a pick in the service sheet or the date picker does.
    void chooseService(const QString &serviceType);
    void chooseDate(QDate date);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> loadSource(QPointer<CompanionDirectDemandPage> self);
    static QCoro::Task<> submit(QPointer<CompanionDirectDemandPage> self);
    static QCoro::Task<> writeDemand(QPointer<CompanionDirectDemandPage> self, OrderedJson body);
    static QCoro::Task<> pickService(QPointer<CompanionDirectDemandPage> self);
    static QCoro::Task<> pickDate(QPointer<CompanionDirectDemandPage> self);
    static QCoro::Task<bool> guardLeave(QPointer<CompanionDirectDemandPage> self);
    static QCoro::Task<> alert(QPointer<CompanionDirectDemandPage> self, QString message);
    static QCoro::Task<> showCommandError(QPointer<CompanionDirectDemandPage> self,
                                          std::exception_ptr error);

    QWidget *buildForm();
    void rebuildBottom(bool shown);
    void update();
    void runnerChanged();
    void fillFrom(const CompanionBooking &booking);
    void textEdited(CompanionDemandField field);
    void setFieldText(CompanionDemandField field, const QString &text);
    QString text(CompanionDemandField field) const;
    bool fieldEnabled(CompanionDemandField field) const;
    QString fieldError(CompanionDemandField field) const;
    // Shows every field's error; true when none has one.
    bool validateForm();
    // The options the form follows: the pending write's snapshot, else the
    // loaded ones; none while they are not loaded.
    const CompanionDirectDemandOptions *options() const;
    CompanionDirectDemandInput input() const;
    std::optional<OrderedJson> pricingBody() const;
    bool revisionValid() const;
    bool formComplete() const;
    bool busy() const;
    bool bottomShown() const;
    QString writePath() const;
    QDateTime now() const;

    ProviderContainer &m_container;
    CompanionDemandMode m_mode;
    QString m_bookingId;
    QString m_requoteBookingId;

    std::optional<CompanionBooking> m_source;
    std::optional<CompanionDirectDemandOptions> m_loadedOptions;
    QString m_serviceType;
    std::optional<QDateTime> m_start;
    std::optional<QString> m_termsKey;
    // The body of a write whose outcome is open, never changed once made,
    // and the options it was made under.
    std::shared_ptr<const OrderedJson> m_pending;
    std::optional<CompanionDirectDemandOptions> m_snapshot;
    bool m_prefillDone = false;
    bool m_errorDialogShown = false;
    bool m_picking = false;
    bool m_guardInstalled = false;
    bool m_updating = false;
    QSet<CompanionDemandField> m_touched;

    CompanionScaffold *m_scaffold = nullptr;
    QStackedWidget *m_body = nullptr;
    CompanionAsync *m_stateView = nullptr;
    QWidget *m_formArea = nullptr;
    QWidget *m_noServices = nullptr;
    QHash<CompanionDemandField, OrvatInputField *> m_fields;
    QAbstractButton *m_serviceRow = nullptr;
    QAbstractButton *m_dateRow = nullptr;
    QLabel *m_dateError = nullptr;
    QLabel *m_rules = nullptr;
    QCheckBox *m_agreement = nullptr;
    QLabel *m_amount = nullptr;
    QPushButton *m_submit = nullptr;
    ProviderSubscription m_repositorySubscription;
    ProviderSubscription m_optionsSubscription;
    ProviderSubscription m_runnerSubscription;
};

} // namespace orvat
