#pragma once

#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_booking_window.h"
#include "app/models/companion/companion_product.h"
#include "app/models/companion/companion_selectable_coupon.h"
#include "companion_reserve_rules.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class CompanionAsync;
class CompanionReserveStepper;
class CompanionScaffold;
class MineSettingRow;

// The coupon the form prices with.
struct CompanionReserveCoupon
{
    QString id;
    QString title;
    qint64 discountMinor = 0;

    friend bool operator==(const CompanionReserveCoupon &,
                           const CompanionReserveCoupon &) = default;
};

// The reservation form in its five uses (see CompanionReserveMode): a date,
// an hour and a minute inside the product's booking window in Beijing time,
// people, notes, contact and a coupon; a live quote asked 350 ms after the
// last change and dropped when the inputs moved on or it expires; then the
// booking, the re-quote or the revision, each through the session's command
// runner, and the booking page in place of this one.
class CompanionReservePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds quoteDelay{350};

    CompanionReservePage(ProviderContainer &container, CompanionReserveRoute route,
                         QWidget *parent = nullptr);
    ~CompanionReservePage() override;

    CompanionReserveMode mode() const { return m_mode; }
    QString title() const;
    // The product the form is for, none while it is not known.
    std::optional<CompanionProduct> selectedProduct() const;
    const std::optional<CompanionQuote> &quote() const { return m_quote; }
    bool quoteFailed() const { return m_quoteFailed; }
    const std::optional<QDateTime> &startAt() const { return m_startAt; }
    const std::optional<CompanionBooking> &sourceBooking() const { return m_source; }
    const std::optional<CompanionSelectableCoupon> &coupon() const { return m_coupon; }
    // Sets the coupon as the picker's answer does.
    void chooseCoupon(std::optional<CompanionSelectableCoupon> coupon);

    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsync *bodyView() const { return m_async; }
    // The form's parts; null while the form is not on screen.
    QWidget *form() const { return m_form; }
    MineSettingRow *dateRow() const { return m_parts.dateRow; }
    MineSettingRow *timeRow() const { return m_parts.timeRow; }
    MineSettingRow *ruleRow() const { return m_parts.ruleRow; }
    MineSettingRow *couponRow() const { return m_parts.couponRow; }
    CompanionReserveStepper *adultsStepper() const { return m_parts.adults; }
    CompanionReserveStepper *childrenStepper() const { return m_parts.children; }
    QLineEdit *offerField() const { return m_parts.offerField; }
    QLineEdit *nameField() const { return m_parts.nameField; }
    QLineEdit *phoneField() const { return m_parts.phoneField; }
    QPlainTextEdit *notesField() const { return m_parts.notesField; }
    QCheckBox *agreementBox() const { return m_parts.agreement; }
    QLabel *timeNotice() const { return m_parts.timeNotice; }
    QPushButton *submitButton() const { return m_button; }
    QString barLabel() const;
    QString barAmount() const;
    QString barHint() const;
    QPushButton *otherServiceButton() const { return m_otherService; }

    // What a click on the rows opens.
    void pickDate();
    void pickTime();
    void pickRule();
    void pickCoupon();

private:
    static QCoro::Task<> loadOriginal(QPointer<CompanionReservePage> self);
    static QCoro::Task<> getQuote(QPointer<CompanionReservePage> self);
    static QCoro::Task<> submit(QPointer<CompanionReservePage> self);
    static QCoro::Task<> submitRevision(QPointer<CompanionReservePage> self);
    static QCoro::Task<> runPickDate(QPointer<CompanionReservePage> self);
    static QCoro::Task<> runPickTime(QPointer<CompanionReservePage> self);
    static QCoro::Task<> pickBoundedTime(QPointer<CompanionReservePage> self, QDate date);
    static QCoro::Task<> runPickRule(QPointer<CompanionReservePage> self);
    static QCoro::Task<> runPickCoupon(QPointer<CompanionReservePage> self);
    static QCoro::Task<> showCommandError(QPointer<CompanionReservePage> self,
                                          std::exception_ptr error);

    // Everything on screen from the state, then the live quote's check.
    void render();
    void renderBody();
    void renderForm(const CompanionProduct &product);
    void buildForm();
    void scheduleQuote();
    void runnerChanged();
    void pressButton();
    void retry();
    bool busy() const;
    bool validate();
    bool timeValid(const std::optional<CompanionBookingWindow> &window) const;
    bool submitAllowed(const CompanionProduct &product,
                       const std::optional<CompanionBookingWindow> &window) const;
    std::optional<CompanionBookingWindow> window(const CompanionProduct &product) const;
    CompanionPricingInputs pricingInputs() const;
    OrderedJson pricingBody(const CompanionProduct &product) const;
    void clearQuote();
    void cancelTimers();
    void invalidateDemandOptions();
    QDateTime now() const;

    ProviderContainer &m_container;
    CompanionReserveRoute m_route;
    CompanionReserveMode m_mode;

    // Form state.
    std::optional<QString> m_ruleId;
    std::optional<QDateTime> m_startAt;
    qint64 m_adultCount = 1;
    qint64 m_childCount = 0;
    std::optional<CompanionSelectableCoupon> m_coupon;
    QString m_offerText;
    QString m_contactName;
    QString m_contactPhone;
    QString m_notes;
    bool m_agreed = false;
    std::optional<CompanionQuote> m_quote;
    bool m_quoteFailed = false;
    std::optional<QString> m_signature;
    std::optional<CompanionBooking> m_source;
    std::exception_ptr m_sourceError;
    bool m_errorDialogShown = false;
    // The field errors of the last submit (the form validates only then).
    QString m_offerError;
    QString m_nameError;
    QString m_phoneError;
    // A quote the busy runner turned away, asked again once it is idle.
    std::optional<QString> m_quoteWaitingForRunner;
    bool m_wasBusy = false;
    TimerHandle m_debounce;
    TimerHandle m_expiry;
    // The window the last bounded time choice used, so the hour and the
    // minute sheets read one list.
    mutable std::optional<CompanionBookingWindow> m_window;

    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_async = nullptr;
    QPushButton *m_otherService = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_barLabel = nullptr;
    QLabel *m_barAmount = nullptr;
    QLabel *m_barHint = nullptr;
    QPushButton *m_button = nullptr;

    // The form's widgets, all null while the form is not on screen (the body
    // view deletes it when it shows an error instead).
    struct FormParts
    {
        QLabel *ruleRef = nullptr;
        MineSettingRow *ruleRow = nullptr;
        QLineEdit *offerField = nullptr;
        QLabel *offerError = nullptr;
        QLabel *headerTitle = nullptr;
        QLabel *headerLocation = nullptr;
        QLabel *timeNotice = nullptr;
        MineSettingRow *dateRow = nullptr;
        MineSettingRow *timeRow = nullptr;
        QLabel *duration = nullptr;
        QLabel *description = nullptr;
        CompanionReserveStepper *adults = nullptr;
        CompanionReserveStepper *children = nullptr;
        QPlainTextEdit *notesField = nullptr;
        QLineEdit *nameField = nullptr;
        QLabel *nameError = nullptr;
        QLineEdit *phoneField = nullptr;
        QLabel *phoneError = nullptr;
        MineSettingRow *couponRow = nullptr;
        QWidget *quoteLines = nullptr;
        QLabel *rules = nullptr;
        QLabel *sourceTerms = nullptr;
        QCheckBox *agreement = nullptr;
    };
    QPointer<QWidget> m_form;
    FormParts m_parts;
    QPointer<QWidget> m_emptyRules;

    ProviderSubscription m_productSubscription;
    ProviderSubscription m_runnerSubscription;
    ProviderSubscription m_repositorySubscription;
};

} // namespace orvat
