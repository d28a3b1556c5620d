/*
 * Runs the reservation form for booking a catalogue product, making a priced offer, re-quoting a
 * booking and revising one. The state lives in the page's fields, not in the widgets: a handler
 * changes a field and calls render(), which builds or drops the form, fills it, sets the bottom
 * bar and, except when revising, schedules a quote. Quotes and writes go through the container's
 * command runner, whose changes arrive in runnerChanged(). Modes with a source booking show no
 * form until loadOriginal() has filled the fields. Coroutines hold the page as a QPointer and must
 * test it after a wait before using it.
 */
#include "companion_reserve_page.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_pick_time.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion_coupon/companion_coupon_picker.h"
#include "app/components/companion_order/companion_command_calls.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"
#include "companion_reserve_stepper.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <any>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.reserve.page");
constexpr int kMaxWidth = 720;
// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane,
// such as many emoji, uses two.
constexpr int kNotesLimit = 1000;

// The colour goes into the palette because a QFont carries none. The accessible name is fixed
// here, so a later change of text should go through setLine(), which keeps both in step.
QLabel *textLine(const QString &text, const OrvatTextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// Sets the text, the accessible name and the visibility together. An empty text hides the line, so
// callers clear a message by passing an empty string and the layout closes the gap. A null label
// is ignored.
void setLine(QLabel *label, const QString &text)
{
    if (!label)
        return;
    if (label->text() != text)
        label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

// Hidden explicitly, because a child that was hidden by hand stays hidden when its parent is
// shown. setLine() brings it up once there is a message.
QLabel *errorLine(QWidget *parent = nullptr)
{
    auto *label =
        textLine(QString(), OrvatTextStyles::bodySmall.withColor(OrvatColors::error), parent);
    label->hide();
    return label;
}

// With an empty hint the label doubles as the placeholder. The maximum length also cuts text set
// by code, not just typed text.
QLineEdit *lineField(const QString &label, const QString &hint, int maxLength)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(hint.isEmpty() ? label : hint);
    field->setAccessibleName(label);
    field->setMaxLength(maxLength);
    field->setMinimumHeight(40);
    return field;
}

// A field under its own visible label.
QWidget *labelled(const QString &label, QWidget *field, QLabel *error)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(textLine(label, OrvatTextStyles::bodySmall));
    column->addWidget(field);
    // The notes field has no error line and passes null here.
    if (error)
        column->addWidget(error);
    return box;
}

// The agreement's sentence: a click on it is a click on its box.
class AgreementLabel : public OrvatLabel
{
public:
    AgreementLabel(const QString &text, QCheckBox *box)
        : OrvatLabel(text)
        , m_box(box)
    {
        setWordWrap(true);
        setFont(OrvatTextStyles::bodySmall.font());
        setCursor(Qt::PointingHandCursor);
        // The box carries the sentence as its name; the label adds nothing.
        setAccessibleName(QString());
    }

protected:
    // Follows the rule of a button: a press that is dragged off the sentence and released outside
    // does nothing. click() makes the box emit toggled(), so the page's handler runs just as for a
    // click on the box itself.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (m_box && m_box->isEnabled() && rect().contains(event->position().toPoint()))
            m_box->click();
    }

private:
    QPointer<QCheckBox> m_box;
};

// Splits an amount in hundredths with integers, so no rounding comes in. The remainder is padded
// to two digits: 12850 gives "128.50" and 5 gives "0.05".
QString yuanText(qint64 fen)
{
    return QString::number(fen / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(fen % 100, 2, 10, QLatin1Char('0'));
}

QString ruleLabel(const CompanionProduct &rule)
{
    return rule.title + QStringLiteral(" · ") + rule.locationName + QStringLiteral(" · ") +
           QString::number(rule.durationMinutes) + QStringLiteral("分钟");
}

// Puts the optional result of a sheet into the std::any that the modal guard passes on. A
// dismissed sheet becomes an empty any, a choice becomes an any holding a T.
template <typename T> QCoro::Task<std::any> asAny(QCoro::Task<std::optional<T>> showing)
{
    const std::optional<T> value = co_await std::move(showing);
    if (!value)
        co_return std::any();
    co_return std::any(*value);
}

// A sheet or dialog through the modal guard: nothing while another is open.
template <typename T>
QCoro::Task<std::optional<T>> guardedModal(QPointer<QWidget> context,
                                           std::function<QCoro::Task<std::optional<T>>()> show)
{
    // Two different cases end as nullopt for the caller: the guard gave no result at all, or the
    // sheet ran and was dismissed, which leaves an empty any. Callers therefore need one test for
    // "nothing chosen".
    GuardedNavigation::Action action = [show] { return asAny<T>(show()); };
    auto running = GuardedNavigation::runGuardedModal(context, std::move(action));
    const std::optional<std::any> result = co_await std::move(running);
    if (!result)
        co_return std::nullopt;
    // The pointer form of any_cast gives null for an empty any or another type, where the
    // reference form would throw.
    if (const T *value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

// The runs handed to the command runner are plain functions bound to their
// values: a capturing lambda next to a co_await is what GCC 12 miscompiles.
QCoro::Task<CompanionQuote> quoteRun(std::shared_ptr<CompanionRepository> repository,
                                     bool offerForm, OrderedJson body, QString key)
{
    // Offer forms and catalogue products are priced by different repository calls. The flag is
    // worked out by getQuote() before it waits, so it belongs to the same inputs as the body.
    if (offerForm)
        co_return co_await repository->demandQuote(body, key);
    co_return co_await repository->quote(body, key);
}

// A read has no use for the key, but the runner passes one to every run, so the parameter must
// stay for the signature to fit.
QCoro::Task<CompanionBooking> readRun(std::shared_ptr<CompanionRepository> repository,
                                      QString bookingId, QString)
{
    co_return co_await repository->booking(bookingId);
}

QCoro::Task<CompanionBooking> createRun(std::shared_ptr<CompanionRepository> repository,
                                        OrderedJson body, QString key)
{
    co_return co_await repository->createBooking(body, key);
}

// Serves both writes to an existing booking. The action is appended to the booking's path and
// brings its own leading slash, as in "/requote" and "/revise". The reply is parsed as a booking.
QCoro::Task<CompanionBooking> bookingWriteRun(std::shared_ptr<CompanionRepository> repository,
                                              QString bookingId, QString action, OrderedJson body,
                                              QString key)
{
    co_return co_await repository->write(CompanionPath("/bookings").id(bookingId).then(action),
                                         body, &CompanionBooking::fromJson, key);
}

CompanionCommands &runner(ProviderContainer &container)
{
    return container.read(companionCommandsProvider.notifier());
}

} // namespace

// The widgets come first, then the subscriptions, then the first render(), since a provider change
// calls render() and that needs the bar and the view. The mode is read from the stored route, as
// the parameter has been moved from by then.
CompanionReservePage::CompanionReservePage(ProviderContainer &container,
                                           CompanionReserveRoute route, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_route(std::move(route))
    , m_mode(m_route.mode())
{
    setObjectName(QStringLiteral("companion-reserve-page"));

    m_async = new CompanionAsync;
    m_async->setRetry([this] { retry(); });

    QList<QWidget *> actions;
    if (m_mode == CompanionReserveMode::RequoteCatalogue) {
        m_otherService = new QPushButton(QStringLiteral("选择其他当前服务"));
        m_otherService->setAccessibleName(m_otherService->text());
        m_otherService->setObjectName(QStringLiteral("companion-reserve-other-service"));
        styleCompanionButton(m_otherService, CompanionButtonLook::Text);
        connect(m_otherService, &QPushButton::clicked, this, [this] {
            // Replaces this page rather than pushing on top of it, so the abandoned form is not
            // left on the stack. The booking id travels in the query so that the next choice is
            // still a re-quote of the same booking.
            if (Router *router = Router::of(this))
                router->replace(AppRoutes::companion + QStringLiteral("?requote_booking_id=") +
                                m_route.requoteBookingId.value_or(QString()));
        });
        actions.append(m_otherService);
    }

    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("companion-reserve-bar"));
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    auto *amountRow = new QHBoxLayout;
    m_barLabel = textLine(QString(), OrvatTextStyles::bodySmall);
    m_barAmount = textLine(QString(), OrvatTextStyles::titleLarge.withColor(OrvatColors::brand));
    m_barAmount->setObjectName(QStringLiteral("companion-reserve-amount"));
    amountRow->addWidget(m_barLabel);
    amountRow->addWidget(m_barAmount);
    amountRow->addStretch(1);
    m_barHint = textLine(QString(), OrvatTextStyles::bodySmall);
    // The bar's figures keep one line each; the button keeps its whole label.
    for (QLabel *label : {m_barLabel, m_barAmount, m_barHint})
        label->setWordWrap(false);
    figures->addLayout(amountRow);
    figures->addWidget(m_barHint);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("companion-reserve-submit"));
    m_button->setMinimumHeight(44);
    styleCompanionButton(m_button, CompanionButtonLook::Filled);
    connect(m_button, &QPushButton::clicked, this, [this] { pressButton(); });
    barRow->addLayout(figures, 1);
    barRow->addWidget(m_button);
    // Stays hidden until render() has a product to show figures for.
    m_bar->hide();

    m_scaffold = new CompanionScaffold(companionReserveTitle(m_mode), m_async, actions, m_bar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Shared by the provider callbacks below, which may be called without the page being on the
    // call stack; they test the pointer before touching it.
    QPointer<CompanionReservePage> self(this);
    const auto changed = [self](const auto &...) {
        if (self)
            self->render();
    };
    // Revising listens to neither provider, because its product is derived from the booking itself
    // in selectedProduct().
    if (m_mode == CompanionReserveMode::Catalogue ||
        m_mode == CompanionReserveMode::RequoteCatalogue)
        m_productSubscription =
            m_container.listen(companionProductProvider(m_route.productId), changed);
    else if (companionReserveOfferForm(m_mode))
        m_productSubscription = m_container.listen(companionDemandOptionsProvider, changed);
    // The session's repository lives while the page does: an auto-disposed
    // one would cancel the page's reads and writes as the session ending.
    m_repositorySubscription =
        m_container.listen(companionRepositoryProvider, [](const auto &...) {});
    m_runnerSubscription = m_container.listen(companionCommandsProvider, [self](const auto &...) {
        if (self)
            self->runnerChanged();
    });
    // Taken from the runner's real state: if a command is already running when the page opens, its
    // end must count as turning idle in runnerChanged().
    m_wasBusy = busy();

    // Deferred by one turn of the event loop, so the runner's change of state comes after the
    // constructor has finished its first render. Until the booking arrives, renderBody() shows the
    // loading state.
    if (m_route.sourceBookingId()) {
        QTimer::singleShot(0, this, [self] {
            if (self)
                spawn(loadOriginal(self), kTag);
        });
    }
    if (companionReserveOfferForm(m_mode)) {
        // The rules may have changed since another page read them.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->invalidateDemandOptions();
        });
    }
    render();
}

// Cancels the clock's pending callbacks, so neither a debounce nor an expiry is left waiting for a
// page that is gone.
CompanionReservePage::~CompanionReservePage()
{
    cancelTimers();
}

QString CompanionReservePage::title() const
{
    return m_scaffold->title();
}

// Windows and quote expiry are both judged by the provided clock, the same one that runs the
// timers. Reading the system time directly would let them drift apart under another clock.
QDateTime CompanionReservePage::now() const
{
    return m_container.read(clockProvider)->nowUtc();
}

// Asks the container's runner rather than a flag of the page, so a command started elsewhere
// through the same runner also locks this form.
bool CompanionReservePage::busy() const
{
    return companionRunnerBusy(m_container);
}

// Works out the product anew on each call, so the answer may change between two calls or across a
// wait. It is nullopt while the source booking, the product or the rules are not there. Callers
// that wait have to ask again afterwards.
std::optional<CompanionProduct> CompanionReservePage::selectedProduct() const
{
    switch (m_mode) {
    case CompanionReserveMode::Revise:
        if (m_source)
            return companionReviseProduct(*m_source);
        return std::nullopt;
    case CompanionReserveMode::Catalogue:
    case CompanionReserveMode::RequoteCatalogue: {
        const auto value = m_container.read(companionProductProvider(m_route.productId));
        if (const CompanionProduct *product = value.valueOrNull())
            return *product;
        return std::nullopt;
    }
    case CompanionReserveMode::BuyerOffer:
    case CompanionReserveMode::RequoteOffer: {
        const auto value = m_container.read(companionDemandOptionsProvider);
        const auto *page = value.valueOrNull();
        if (!page || page->items.isEmpty())
            return std::nullopt;
        // A chosen rule that is gone from a reloaded list falls back to the first one. With rules
        // A and B and a stored choice of C, the form shows and prices A.
        for (const CompanionProduct &rule : page->items) {
            if (m_ruleId && rule.id == *m_ruleId)
                return rule;
        }
        return page->items.front();
    }
    }
    return std::nullopt;
}

// Depends on the present time, so the interval moves on while the page is open. The method is
// const but writes the held window, and a product without a window clears it.
std::optional<CompanionBookingWindow>
CompanionReservePage::window(const CompanionProduct &product) const
{
    const auto fresh = CompanionBookingWindow::forProduct(product, now());
    // The same interval keeps the held window, and with it the lists of
    // times already worked out.
    if (fresh && m_window && *m_window == *fresh)
        return m_window;
    m_window = fresh;
    return fresh;
}

// Gathers what the price depends on. Notes and contact are left out, so typing in those fields
// does not ask for a new quote.
CompanionPricingInputs CompanionReservePage::pricingInputs() const
{
    CompanionPricingInputs inputs;
    inputs.startAt = m_startAt;
    inputs.adults = m_adultCount;
    inputs.children = m_childCount;
    if (m_coupon)
        inputs.couponId = m_coupon->item.id;
    inputs.offerText = m_offerText;
    return inputs;
}

// The serialised form of this body is compared with m_signature in getQuote() and submit(). What
// companionReserveQuoteSignature() returns must therefore match it byte for byte, or a quote could
// never be submitted.
OrderedJson CompanionReservePage::pricingBody(const CompanionProduct &product) const
{
    return companionReservePricingBody(m_mode, m_route.productId, product, pricingInputs());
}

// When revising, any chosen time passes here. In the other modes the time must still lie in the
// product's window, so a time that was valid can become invalid merely by waiting.
bool CompanionReservePage::timeValid(const std::optional<CompanionBookingWindow> &window) const
{
    if (!m_startAt)
        return false;
    return m_mode == CompanionReserveMode::Revise || (window && window->contains(*m_startAt));
}

// Decides whether the inputs permit a submission; it does not look at the quote, which reaches the
// bar as a separate fact. A re-quote also needs its source booking, because submit() sends that
// booking's version.
bool CompanionReservePage::submitAllowed(const CompanionProduct &product,
                                         const std::optional<CompanionBookingWindow> &window) const
{
    if (product.workflow != kCompanionScheduledWorkflow || busy() || !m_agreed ||
        !timeValid(window))
        return false;
    if (companionReserveOfferForm(m_mode) && !companionOfferMinor(m_offerText))
        return false;
    if (companionReserveRequote(m_mode) && !m_source)
        return false;
    return true;
}

// Drops the quote together with its expiry timer. A timer left running would later mark the form
// as failed over a quote that is no longer held.
void CompanionReservePage::clearQuote()
{
    m_quote.reset();
    m_expiry.cancel();
}

void CompanionReservePage::cancelTimers()
{
    m_debounce.cancel();
    m_expiry.cancel();
}

void CompanionReservePage::invalidateDemandOptions()
{
    m_container.invalidate(companionDemandOptionsProvider);
}

// Takes nullopt to remove the coupon. The pending debounce is stopped first because it was set for
// the old coupon; render() then sees a new signature and schedules a quote for the new choice.
void CompanionReservePage::chooseCoupon(std::optional<CompanionSelectableCoupon> coupon)
{
    m_debounce.cancel();
    m_coupon = std::move(coupon);
    clearQuote();
    render();
}

// What has to be read again depends on what is missing: the source booking is loaded through the
// runner, while products and rules are provider values that are invalidated. The stored error is
// cleared before render(), or the view would show it again during the new attempt.
void CompanionReservePage::retry()
{
    if (m_mode == CompanionReserveMode::Revise || (companionReserveRequote(m_mode) && !m_source)) {
        m_sourceError = nullptr;
        render();
        spawn(loadOriginal(this), kTag);
        return;
    }
    if (companionReserveOfferForm(m_mode))
        invalidateDemandOptions();
    else
        m_container.invalidate(companionProductProvider(m_route.productId));
}

// --- Rendering

void CompanionReservePage::render()
{
    // Comes first because it may create or delete the form that the next steps fill. The whole
    // method can be called again at any moment: it derives everything from the fields, so a
    // handler needs no knowledge of which widgets it affects.
    renderBody();
    const std::optional<CompanionProduct> product = selectedProduct();
    m_bar->setVisible(product.has_value());
    if (!product)
        return;
    const auto held = window(*product);
    // The view may be showing an error or an empty list although a product is known; then there
    // are no form parts to fill.
    if (m_form)
        renderForm(*product);

    CompanionReserveBarFacts facts;
    facts.mode = m_mode;
    facts.busy = busy();
    facts.timeValid = timeValid(held);
    facts.quoteFailed = m_quoteFailed;
    facts.submitAllowed = submitAllowed(*product, held);
    facts.quote = m_quote;
    if (m_source)
        facts.sourcePayableMinor = m_source->payableMinor;
    facts.offerMinor = companionOfferMinor(m_offerText);
    facts.productPriceMinor = product->priceMinor;
    const CompanionReserveBar bar = companionReserveBar(facts);
    setLine(m_barLabel, bar.label);
    setLine(m_barAmount, bar.amount);
    setLine(m_barHint, bar.hint);
    m_button->setText(bar.button);
    m_button->setAccessibleName(bar.button);
    m_button->setEnabled(bar.action != CompanionReserveAction::None);

    // Ends without a loop although the scheduled callback renders again: scheduleQuote() stores
    // the signature first, and the second pass finds it unchanged.
    if (m_mode != CompanionReserveMode::Revise)
        scheduleQuote();
}

// Chooses between form, loading, error and the empty list. The source booking is checked first,
// because without it the fields still hold their defaults and a form would show the wrong booking.
void CompanionReservePage::renderBody()
{
    // The form is built once and then reused, which keeps focus and cursor while render() runs
    // after each change.
    const auto showForm = [this] {
        if (!m_form)
            buildForm();
        if (m_async->content() != m_form)
            m_async->showContent(m_form);
    };
    // Whatever the view shows instead of the form, it deletes the form.
    const auto dropForm = [this] {
        // All parts point into the deleted form, so they are cleared with it. Code that can run
        // without a form, such as validate(), tests them for null.
        m_form = nullptr;
        m_parts = {};
    };
    const auto showError = [&](std::exception_ptr error) {
        // Done before the view switches, so that no render() can reach parts that the switch is
        // about to delete.
        dropForm();
        m_async->showError(error);
    };
    const auto showLoading = [&] {
        // A reload keeps the form and what was typed into it.
        if (m_form)
            return;
        m_async->showLoading();
    };

    if (m_route.sourceBookingId() && !m_source &&
        (m_mode == CompanionReserveMode::Revise || companionReserveRequote(m_mode))) {
        // The error stored by loadOriginal() goes first. A re-quote also shows an error the runner
        // already holds, while revising goes on loading in that case.
        if (m_sourceError)
            showError(m_sourceError);
        else if (const std::exception_ptr error = companionRunnerError(m_container);
                 error && companionReserveRequote(m_mode))
            showError(error);
        else
            showLoading();
        return;
    }
    if (m_mode == CompanionReserveMode::Revise) {
        showForm();
        return;
    }
    if (companionReserveOfferForm(m_mode)) {
        const auto value = m_container.read(companionDemandOptionsProvider);
        const auto *page = value.valueOrNull();
        // An error is shown only once no read is under way; during a retry the code goes on to the
        // branches below.
        if (value.hasError() && !value.isLoading()) {
            showError(value.error());
        } else if (!page) {
            showLoading();
        } else if (page->items.isEmpty()) {
            // While an empty list is being read again, what is on screen stays as it is, so the
            // reload button does not flicker.
            if (value.isLoading())
                return;
            dropForm();
            // render() runs often, so the notice is built only if it is not already what the view
            // shows.
            if (!m_emptyRules || m_async->content() != m_emptyRules) {
                auto *reload = new QPushButton(QStringLiteral("重新加载"));
                reload->setAccessibleName(reload->text());
                reload->setObjectName(QStringLiteral("companion-reserve-reload-rules"));
                styleCompanionButton(reload, CompanionButtonLook::Text);
                connect(reload, &QPushButton::clicked, this, [this] { invalidateDemandOptions(); });
                auto *holder = new QWidget;
                auto *column = new QVBoxLayout(holder);
                column->setContentsMargins(16, 16, 16, 16);
                column->addWidget(
                    companionPanelOf({textLine(QStringLiteral("暂未开放发单服务，请稍后再试"),
                                               OrvatTextStyles::bodyMedium),
                                      reload}));
                column->addStretch(1);
                m_emptyRules = holder;
                m_async->showContent(holder);
            }
        } else {
            showForm();
        }
        return;
    }
    const auto value = m_container.read(companionProductProvider(m_route.productId));
    if (value.hasError() && !value.isLoading())
        showError(value.error());
    else if (!value.valueOrNull())
        showLoading();
    else
        showForm();
}

// Creates the widgets and their handlers but leaves most values to renderForm(). Fields start from
// the stored texts, so a form that was dropped for an error comes back with what was typed. Parts
// a mode does not need stay null, and renderForm() skips them.
void CompanionReservePage::buildForm()
{
    const bool offerForm = companionReserveOfferForm(m_mode);
    const bool revise = m_mode == CompanionReserveMode::Revise;
    const bool requote = companionReserveRequote(m_mode);
    FormParts &p = m_parts;

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-reserve-column"));
    column->setMaximumWidth(kMaxWidth);
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(16, 12, 16, 24);
    sections->setSpacing(12);

    if (offerForm) {
        p.ruleRow = new MineSettingRow(QStringLiteral("服务类型、地点与时长"));
        p.ruleRow->setObjectName(QStringLiteral("companion-reserve-rule"));
        p.ruleRow->setOnTap([this] { pickRule(); });
        p.ruleRef = textLine(QString(), OrvatTextStyles::bodySmall);
        auto *rulePanel = new CompanionPanel;
        rulePanel->addFullWidthChild(p.ruleRow);
        rulePanel->addFullWidthChild(p.ruleRef);
        sections->addWidget(rulePanel);

        p.offerField = lineField(QStringLiteral("我的报价（元）"),
                                 QStringLiteral("请输入报价，最多两位小数"), 12);
        p.offerField->setObjectName(QStringLiteral("companion-reserve-offer"));
        p.offerField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        p.offerField->setText(m_offerText);
        // textEdited fires for typing but not for setText(), so the text written by renderForm()
        // does not come back here and discard the quote.
        connect(p.offerField, &QLineEdit::textEdited, this, [this](const QString &text) {
            m_offerText = text;
            clearQuote();
            m_debounce.cancel();
            render();
        });
        p.offerError = errorLine();
        auto *offerPanel = new CompanionPanel;
        offerPanel->addFullWidthChild(
            labelled(QStringLiteral("我的报价（元）"), p.offerField, p.offerError));
        offerPanel->addFullWidthChild(
            textLine(QStringLiteral("报价全额计入工作人员报酬，平台暂不抽成；确认人员后再付款。"),
                     OrvatTextStyles::bodySmall));
        sections->addWidget(offerPanel);
    }

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *icon = textLine(QStringLiteral("🗓"), OrvatTextStyles::titleLarge);
    // textLine() has used the emoji as the accessible name; it is cleared so that a screen reader
    // does not read out the picture.
    icon->setAccessibleName(QString());
    headerRow->addWidget(icon);
    auto *headerText = new QVBoxLayout;
    p.headerTitle = textLine(QString(), OrvatTextStyles::titleLarge);
    p.headerLocation = textLine(QString(), OrvatTextStyles::bodySmall);
    headerText->addWidget(p.headerTitle);
    headerText->addWidget(p.headerLocation);
    headerRow->addLayout(headerText, 1);
    sections->addWidget(header);

    if (m_mode == CompanionReserveMode::RequoteCatalogue)
        sections->addWidget(textLine(
            QStringLiteral(
                "本次按当前商品和优惠规则重新报价。确认新费用后，原预约关闭并重新匹配人员；"
                "原现场联系人授权不会自动转移。"),
            OrvatTextStyles::bodySmall));

    // Hides itself when its text is empty, as renderForm() fills it through setLine(). The tap
    // handlers of the two rows below are also set there, since they depend on the window and on
    // the runner.
    p.timeNotice = textLine(QString(), OrvatTextStyles::bodyMedium.withColor(OrvatColors::brand));
    p.timeNotice->setObjectName(QStringLiteral("companion-reserve-time-notice"));
    sections->addWidget(p.timeNotice);

    p.dateRow = new MineSettingRow(QStringLiteral("出行日期"));
    p.dateRow->setObjectName(QStringLiteral("companion-reserve-date"));
    p.timeRow = new MineSettingRow(QStringLiteral("出行时间（北京时间）"));
    p.timeRow->setObjectName(QStringLiteral("companion-reserve-time"));
    auto *timePanel = new CompanionPanel;
    timePanel->addFullWidthChild(p.dateRow);
    timePanel->addFullWidthChild(p.timeRow);
    sections->addWidget(timePanel);

    p.duration = textLine(QString(), OrvatTextStyles::bodyMedium);
    p.description = textLine(QString(), OrvatTextStyles::bodySmall);
    auto *durationPanel = new CompanionPanel;
    durationPanel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("服务时长")));
    durationPanel->addFullWidthChild(p.duration);
    durationPanel->addFullWidthChild(p.description);
    sections->addWidget(durationPanel);

    p.adults = new CompanionReserveStepper(QStringLiteral("成人"));
    p.adults->setObjectName(QStringLiteral("companion-reserve-adults"));
    p.children = new CompanionReserveStepper(QStringLiteral("儿童"));
    p.children->setObjectName(QStringLiteral("companion-reserve-children"));
    // The old debounce and quote belong to the former count, so both go before render() works out
    // the new signature. Stepping quickly from 1 to 3 therefore leads to one request, for 3.
    connect(p.adults, &CompanionReserveStepper::stepped, this, [this](qint64 value) {
        m_debounce.cancel();
        m_adultCount = value;
        clearQuote();
        render();
    });
    connect(p.children, &CompanionReserveStepper::stepped, this, [this](qint64 value) {
        m_debounce.cancel();
        m_childCount = value;
        clearQuote();
        render();
    });
    auto *peoplePanel = new CompanionPanel;
    peoplePanel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("出行人数")));
    peoplePanel->addFullWidthChild(p.adults);
    peoplePanel->addFullWidthChild(p.children);
    peoplePanel->addFullWidthChild(
        textLine(QStringLiteral("儿童需成年监护人全程同行"), OrvatTextStyles::bodySmall));
    sections->addWidget(peoplePanel);

    p.notesField = new QPlainTextEdit;
    p.notesField->setObjectName(QStringLiteral("companion-reserve-notes"));
    p.notesField->setAccessibleName(QStringLiteral("需求备注（勿填证件及儿童身份信息）"));
    p.notesField->setPlaceholderText(
        QStringLiteral("例如：行程节奏、休息安排、需要提前沟通的事项"));
    // Otherwise Tab would be typed into the notes and keyboard users could not move on to the next
    // field.
    p.notesField->setTabChangesFocus(true);
    // Room for three lines plus 16 pixels: with a line spacing of 20 the field is 76 pixels high.
    // Longer notes scroll inside it.
    p.notesField->setFixedHeight(p.notesField->fontMetrics().lineSpacing() * 3 + 16);
    p.notesField->setPlainText(m_notes);
    // A re-quote sends the quote id and the version but no notes, so an edit here would be lost;
    // the field is for reading then.
    p.notesField->setReadOnly(requote);
    // Connected after the first setPlainText(), so filling the field does not count as a change.
    // There is no render() here because neither the price nor the bar depends on the notes.
    connect(p.notesField, &QPlainTextEdit::textChanged, this, [this] {
        QPlainTextEdit *field = m_parts.notesField;
        QString text = field->toPlainText();
        // A composition still under way is not in the text yet; its commit comes back here.
        if (text.size() > kNotesLimit) {
            // Pasting can go past the limit, as QPlainTextEdit has no maximum length of its own:
            // 1003 units are cut to 1000. Signals are blocked because setPlainText() would call
            // this handler again, and the cursor is put at the end since replacing the text sends
            // it to the start.
            text.truncate(kNotesLimit);
            const QSignalBlocker block(field);
            field->setPlainText(text);
            field->moveCursor(QTextCursor::End);
        }
        m_notes = text;
    });
    auto *notesPanel = new CompanionPanel;
    notesPanel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("希望怎么安排？")));
    notesPanel->addFullWidthChild(
        labelled(QStringLiteral("需求备注（勿填证件及儿童身份信息）"), p.notesField, nullptr));
    sections->addWidget(notesPanel);

    p.nameField = lineField(QStringLiteral("购买人联系姓名"), QString(), 50);
    p.nameField->setObjectName(QStringLiteral("companion-reserve-name"));
    p.nameField->setText(m_contactName);
    // Revising and re-quoting do not send the contact, so it cannot be edited there.
    p.nameField->setReadOnly(revise || requote);
    p.nameError = errorLine();
    // Uses textChanged, so text set by renderForm() comes back too. That does no harm: it stores
    // the text the field really holds, including a cut to the maximum length.
    connect(p.nameField, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_contactName = text; });
    p.phoneField = lineField(QStringLiteral("联系手机"), QString(), 20);
    p.phoneField->setObjectName(QStringLiteral("companion-reserve-phone"));
    p.phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    p.phoneField->setText(m_contactPhone);
    p.phoneField->setReadOnly(revise || requote);
    p.phoneError = errorLine();
    connect(p.phoneField, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_contactPhone = text; });
    auto *contactPanel = new CompanionPanel;
    contactPanel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("联系信息")));
    contactPanel->addFullWidthChild(
        labelled(QStringLiteral("购买人联系姓名"), p.nameField, p.nameError));
    contactPanel->addFullWidthChild(
        labelled(QStringLiteral("联系手机"), p.phoneField, p.phoneError));
    contactPanel->addFullWidthChild(
        textLine(QStringLiteral("代订需要在订单中另行邀请成年现场联系人确认授权。"),
                 OrvatTextStyles::bodySmall));
    sections->addWidget(contactPanel);

    // A first offer and a revision have no coupon and no quote lines. In those modes couponRow and
    // quoteLines stay null, and renderForm() tests couponRow before it uses either.
    if (m_mode != CompanionReserveMode::BuyerOffer && !revise) {
        p.couponRow = new MineSettingRow(QStringLiteral("选择优惠券"));
        p.couponRow->setObjectName(QStringLiteral("companion-reserve-coupon"));
        p.quoteLines = new QWidget;
        p.quoteLines->setObjectName(QStringLiteral("companion-reserve-quote"));
        auto *lines = new QVBoxLayout(p.quoteLines);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        auto *feePanel = new CompanionPanel;
        feePanel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("优惠与费用")));
        feePanel->addFullWidthChild(p.couponRow);
        feePanel->addFullWidthChild(p.quoteLines);
        sections->addWidget(feePanel);
    }

    p.rules = textLine(QString(), OrvatTextStyles::bodySmall);
    p.sourceTerms = textLine(QString(), OrvatTextStyles::bodySmall);
    const QString agreementText = QStringLiteral(
        "我已成年，已阅读服务及退改规则；如需代订，将另行邀请成年现场联系人接受授权");
    // A check box does not wrap its text: the box alone, and the sentence
    // beside it as a wrapping label that ticks the box as well.
    p.agreement = new QCheckBox;
    p.agreement->setObjectName(QStringLiteral("companion-reserve-agreement"));
    p.agreement->setAccessibleName(agreementText);
    // Set before the signal is connected, so restoring the tick in a rebuilt form does not start a
    // render() in the middle of building.
    p.agreement->setChecked(m_agreed);
    connect(p.agreement, &QCheckBox::toggled, this, [this](bool checked) {
        m_agreed = checked;
        render();
    });
    // Takes the box as its target; the long sentence is set as the accessible name on the box, so
    // it is read once and not twice.
    auto *agreementLabel = new AgreementLabel(agreementText, p.agreement);
    auto *agreementRow = new QWidget;
    auto *agreementLayout = new QHBoxLayout(agreementRow);
    agreementLayout->setContentsMargins(0, 0, 0, 0);
    agreementLayout->setSpacing(8);
    agreementLayout->addWidget(p.agreement, 0, Qt::AlignTop);
    agreementLayout->addWidget(agreementLabel, 1);
    auto *rulesPanel = new CompanionPanel;
    rulesPanel->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("预约与取消规则")));
    rulesPanel->addFullWidthChild(p.rules);
    rulesPanel->addFullWidthChild(p.sourceTerms);
    rulesPanel->addFullWidthChild(agreementRow);
    sections->addWidget(rulesPanel);
    sections->addStretch(1);

    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("companion-reserve-scroll"));
    centreColumnIn(area, column);
    // Stored last, when all parts exist, because render() takes a set m_form as the sign that the
    // parts can be filled. showForm() then hands it to the view.
    m_form = area;
}

// Copies the page's fields into the widgets and locks the inputs while the runner is busy. It
// needs a live form: the parts that are common to all modes are used without a null test.
void CompanionReservePage::renderForm(const CompanionProduct &product)
{
    FormParts &p = m_parts;
    const bool revise = m_mode == CompanionReserveMode::Revise;
    const bool requote = companionReserveRequote(m_mode);
    const bool offerForm = companionReserveOfferForm(m_mode);
    const bool isBusy = busy();
    const auto held = window(product);

    if (p.ruleRow) {
        p.ruleRow->setSubtitle(ruleLabel(product));
        p.ruleRow->setRowEnabled(!isBusy);
        setLine(p.ruleRef, QStringLiteral("参考价 ") + companionMoney(product.priceMinor) +
                               QStringLiteral("，可自行报价"));
    }
    if (p.offerField) {
        // Written only when different, because setText() moves the cursor to the end and would
        // disturb someone typing in the middle of the amount.
        if (p.offerField->text() != m_offerText)
            p.offerField->setText(m_offerText);
        p.offerField->setEnabled(!isBusy);
        setLine(p.offerError, m_offerError);
    }
    setLine(p.headerTitle, product.title);
    setLine(p.headerLocation, product.locationName);
    setLine(p.timeNotice, revise ? QString() : companionReserveTimeNotice(held, m_startAt));

    // Revising may pick a time without a window; otherwise there is nothing to choose from until
    // the product has one. An empty function removes the tap handler.
    const bool pickable = (revise || held.has_value()) && !isBusy;
    p.dateRow->setValue(m_startAt ? companionReserveDateText(*m_startAt)
                                  : QStringLiteral("请选择日期"));
    p.timeRow->setValue(m_startAt ? companionReserveClockText(*m_startAt)
                                  : QStringLiteral("请选择时间"));
    p.dateRow->setOnTap(pickable ? std::function<void()>([this] { pickDate(); }) : nullptr);
    p.timeRow->setOnTap(pickable ? std::function<void()>([this] { pickTime(); }) : nullptr);
    p.dateRow->setRowEnabled(!isBusy);
    p.timeRow->setRowEnabled(!isBusy);

    setLine(p.duration, offerForm
                            ? QString::number(product.durationMinutes) + QStringLiteral("分钟")
                            : QString::number(product.durationMinutes) + QStringLiteral("分钟 · ") +
                                  companionMoney(product.priceMinor));
    setLine(p.description, product.description);

    // At least one adult, while children may be zero. The range comes from the product and is set
    // before the value. Counts copied from a source booking can lie outside it, and validate()
    // asks the steppers about that before anything is sent.
    p.adults->setRange(1, product.maxAdults);
    p.adults->setValue(m_adultCount);
    p.adults->setEnabled(!isBusy);
    p.children->setRange(0, product.maxChildren);
    p.children->setValue(m_childCount);
    p.children->setEnabled(!isBusy);

    if (p.notesField->toPlainText() != m_notes) {
        // The stored text is already the newer one, so the change handler has nothing to learn
        // from this write.
        const QSignalBlocker block(p.notesField);
        p.notesField->setPlainText(m_notes);
    }
    if (p.nameField->text() != m_contactName)
        p.nameField->setText(m_contactName);
    if (p.phoneField->text() != m_contactPhone)
        p.phoneField->setText(m_contactPhone);
    setLine(p.nameError, m_nameError);
    setLine(p.phoneError, m_phoneError);

    if (p.couponRow) {
        p.couponRow->setTitle(m_coupon ? m_coupon->item.title : QStringLiteral("选择优惠券"));
        p.couponRow->setSubtitle(m_coupon ? QStringLiteral("面额 ") +
                                                companionMoney(m_coupon->item.discountMinor) +
                                                QStringLiteral(" · 实际抵扣以核算结果为准")
                                          : QStringLiteral("选择可用服务券，核算优惠后费用"));
        p.couponRow->setOnTap([this] { pickCoupon(); });
        p.couponRow->setRowEnabled(!isBusy);

        // The quote lines are made anew on each pass. Only direct children are collected, because
        // deleting a row deletes the labels in it; a list with the nested labels would delete them
        // twice. Qt takes deleted widgets out of the layout by itself.
        QList<QWidget *> old = p.quoteLines->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        qDeleteAll(old);
        auto *lines = static_cast<QVBoxLayout *>(p.quoteLines->layout());
        if (m_quote) {
            const auto amountLine = [&](const QString &label, const QString &amount, bool bold) {
                auto *row = new QWidget;
                auto *layout = new QHBoxLayout(row);
                layout->setContentsMargins(0, 0, 0, 0);
                const OrvatTextStyle style =
                    bold ? OrvatTextStyles::bodyLarge.withWeight(700) : OrvatTextStyles::bodyMedium;
                layout->addWidget(textLine(label, style), 1);
                auto *value = textLine(amount, style);
                value->setWordWrap(false);
                layout->addWidget(value);
                // Gives the row one name made of label and amount, so the two can be read as a
                // pair.
                row->setAccessibleName(label + QLatin1Char(' ') + amount);
                lines->addWidget(row);
            };
            amountLine(QStringLiteral("服务原价"), companionMoney(m_quote->totalMinor), false);
            // The discount is the difference of the two amounts: a total of 30000 and a payable of
            // 25000 give a line for 5000 with a minus sign. Equal amounts give no line.
            if (m_quote->totalMinor != m_quote->payableMinor)
                amountLine(QStringLiteral("优惠抵扣"),
                           QStringLiteral("-") +
                               companionMoney(m_quote->totalMinor - m_quote->payableMinor),
                           false);
            amountLine(QStringLiteral("应付"), companionMoney(m_quote->payableMinor), true);
            lines->addWidget(
                textLine(QStringLiteral("报价有效至 ") + companionTime(m_quote->expiresAt),
                         OrvatTextStyles::bodySmall));
            // Puts the former amount next to the new one, so the buyer can compare before the old
            // booking is replaced.
            if (requote && m_source)
                lines->addWidget(textLine(QStringLiteral("原预约应付 ") +
                                              companionMoney(m_source->payableMinor) +
                                              QStringLiteral("；本次以以上新报价为准。"),
                                          OrvatTextStyles::bodySmall));
            lines->addWidget(textLine(QStringLiteral("发布后等待人员接单。确认具体人员后再支付。"),
                                      OrvatTextStyles::bodySmall));
        }
        p.quoteLines->setVisible(m_quote.has_value());
    }

    setLine(p.rules, product.rules);
    setLine(p.sourceTerms,
            requote && m_source
                ? QStringLiteral("原服务时长 ") + QString::number(m_source->durationMinutes) +
                      QStringLiteral("分钟 · 原应付 ") + companionMoney(m_source->payableMinor)
                : QString());
    if (p.agreement->isChecked() != m_agreed) {
        // The handler of toggled() calls render(), which would enter this method again while it is
        // still filling the form.
        const QSignalBlocker block(p.agreement);
        p.agreement->setChecked(m_agreed);
    }
    p.agreement->setEnabled(!isBusy);
}

QString CompanionReservePage::barLabel() const
{
    return m_barLabel->text();
}

QString CompanionReservePage::barAmount() const
{
    return m_barAmount->text();
}

QString CompanionReservePage::barHint() const
{
    return m_barHint->text();
}

// --- The live quote

void CompanionReservePage::scheduleQuote()
{
    // Called at the end of each render() and does something only when the signature differs from
    // the last one. A signature is absent when the inputs cannot be quoted yet; then the old quote
    // goes and no request follows.
    const std::optional<CompanionProduct> product = selectedProduct();
    if (m_mode == CompanionReserveMode::Revise || !product)
        return;
    const std::optional<QString> signature = companionReserveQuoteSignature(
        m_mode, m_route.productId, *product, window(*product), pricingInputs());
    if (signature == m_signature)
        return;
    // Stored at once rather than when the request starts, so that further calls in the same turn,
    // and the render() in the callback below, see nothing new.
    m_signature = signature;
    // Stops both the request that was about to go out and the expiry of the quote for the former
    // inputs.
    cancelTimers();
    QPointer<CompanionReservePage> self(this);
    // After the current frame, so one turn of changes schedules one request.
    QTimer::singleShot(0, this, [self, signature] {
        // Several changes in one turn each leave a callback here. If the adults go from 1 to 2 to
        // 3, the callback for 2 finds another signature and stops, and just the one for 3 starts
        // the debounce.
        if (!self || self->m_signature != signature)
            return;
        self->m_quote.reset();
        self->m_quoteFailed = false;
        if (signature) {
            self->m_debounce =
                self->m_container.read(clockProvider)->singleShot(quoteDelay, [self, signature] {
                    // Compared once more after the delay, as the inputs may have changed while the
                    // timer ran.
                    if (self && self->m_signature == signature)
                        spawn(getQuote(self), kTag);
                });
        }
        self->render();
    });
}

// Asks for a price and keeps it only if it still fits the form when it arrives. The caller must
// pass a living page, since the code up to the first wait uses it without a test. The quick exits
// for a missing product or time leave the state untouched.
QCoro::Task<> CompanionReservePage::getQuote(QPointer<CompanionReservePage> self)
{
    const std::optional<CompanionProduct> product = self->selectedProduct();
    if (!product || !self->m_startAt)
        co_return;
    const auto held = self->window(*product);
    if (!held || !held->contains(*self->m_startAt))
        co_return;
    if (self->busy()) {
        // Asked again once the runner is idle, unless the inputs move on.
        self->m_quoteWaitingForRunner = self->m_signature;
        co_return;
    }
    self->m_quoteWaitingForRunner.reset();
    ProviderContainer *container = &self->m_container;
    const bool offerForm = companionReserveOfferForm(self->m_mode);
    const OrderedJson body = self->pricingBody(*product);
    // Taken before the wait, as the text and inputs to compare with afterwards. The body itself is
    // also bound into the run, so later edits cannot alter the request on its way.
    const QString requestText = QString::fromUtf8(toJsonBytes(body));
    const CompanionPricingInputs request = self->pricingInputs();
    self->m_quoteFailed = false;

    std::function<QCoro::Task<CompanionQuote>(QString)> run =
        std::bind(quoteRun, container->read(companionRepositoryProvider), offerForm, body,
                  std::placeholders::_1);
    const std::optional<CompanionQuote> quote =
        co_await runner(*container)
            .execute(offerForm ? QStringLiteral("demand-quote") : QStringLiteral("quote"), body,
                     run);
    if (!self)
        co_return;
    const std::optional<CompanionProduct> current = self->selectedProduct();
    const CompanionPricingInputs now = self->pricingInputs();
    const QDateTime at = self->now();
    // The form may have been changed during the wait. A reply counts only if the body built now is
    // the same text and the coupon, time and counts are equal; otherwise it is a price for
    // something else.
    const bool sameRequest =
        current && QString::fromUtf8(toJsonBytes(self->pricingBody(*current))) == requestText &&
        now.couponId == request.couponId && now.startAt == request.startAt &&
        now.adults == request.adults && now.children == request.children;
    if (quote && !quote->isExpiredAt(at) && sameRequest) {
        self->m_quote = quote;
        self->m_expiry.cancel();
        // Turns the expiry into a delay: a quote that ends five minutes from now gives 300000 ms.
        // The lower bound of zero keeps the delay from going negative.
        const qint64 left = std::max<qint64>(0, at.msecsTo(*quote->expiresAt));
        self->m_expiry =
            container->read(clockProvider)->singleShot(std::chrono::milliseconds(left), [self] {
                if (!self)
                    return;
                self->m_quote.reset();
                // Marks an expired quote like a failed one. The signature has not changed, so
                // scheduleQuote() will not ask again by itself, and the bar learns of the state
                // through this flag.
                self->m_quoteFailed = true;
                self->render();
            });
    } else if (self->m_signature == requestText) {
        self->m_quoteFailed = true;
    }
    self->render();
}

// Called on each change of the runner's state. It retries a quote that was turned away, reports a
// new error once, and renders so that the inputs are locked or freed.
void CompanionReservePage::runnerChanged()
{
    const bool nowBusy = busy();
    const bool turnedIdle = m_wasBusy && !nowBusy;
    m_wasBusy = nowBusy;
    QPointer<CompanionReservePage> self(this);
    if (turnedIdle && m_quoteWaitingForRunner) {
        // A quote turned away while another command ran: ask now, unless the
        // inputs have moved on (their own schedule asks) or a quote is held.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->m_quoteWaitingForRunner)
                return;
            // Looked at again a turn later, because another command may have started or a quote
            // arrived in the meantime.
            const bool due = self->m_quoteWaitingForRunner == self->m_signature &&
                             self->m_signature && !self->m_quote && !self->busy();
            if (!due) {
                // A note for former inputs is dropped. If the signature is the same but the runner
                // is busy again, the note stays, and the next turn to idle comes back here.
                if (self->m_quoteWaitingForRunner != self->m_signature)
                    self->m_quoteWaitingForRunner.reset();
                return;
            }
            spawn(getQuote(self), kTag);
        });
    }

    const std::exception_ptr error = companionRunnerError(m_container);
    // The runner may change several times while it holds one error; the flag keeps a second dialog
    // from opening above the first. showCommandError() clears it when the dialog closes.
    if (error && !m_errorDialogShown) {
        m_errorDialogShown = true;
        QTimer::singleShot(0, this, [self, error] {
            if (self)
                spawn(showCommandError(self, error), kTag);
        });
    }
    render();
}

// Shows the error and clears it from the runner once it has been read. The page may be destroyed
// while the dialog is open, so it is tested before the flag is written.
QCoro::Task<> CompanionReservePage::showCommandError(QPointer<CompanionReservePage> self,
                                                     std::exception_ptr error)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("操作未完成"), companionErrorText(error));
    dialog->setObjectName(QStringLiteral("companion-reserve-error-dialog"));
    dialog->addAction(QStringLiteral("知道了"));
    co_await showOrvatDialog(self.data(), dialog);
    if (!self)
        co_return;
    self->m_errorDialogShown = false;
    // Two exception_ptr values are equal when they refer to the same exception object. A different
    // error that came up meanwhile is left in the runner, so it is not discarded unread.
    if (companionRunnerError(self->m_container) == error)
        dismissCompanionRunnerError(self->m_container);
}

// --- The source booking, booking and revision

QCoro::Task<> CompanionReservePage::loadOriginal(QPointer<CompanionReservePage> self)
{
    // Reads the booking to be revised or re-quoted and copies it into the fields, replacing what
    // they held. Called from the constructor and from retry(). It does nothing for a route without
    // a source booking.
    const std::optional<QString> id = self->m_route.sourceBookingId();
    if (!id)
        co_return;
    ProviderContainer *container = &self->m_container;
    OrderedJson key = OrderedJson::object();
    key["id"] = *id;
    std::function<QCoro::Task<CompanionBooking>(QString)> run = std::bind(
        readRun, container->read(companionRepositoryProvider), *id, std::placeholders::_1);
    const std::optional<CompanionBooking> booking =
        co_await runner(*container).execute(QStringLiteral("read-revision"), key, run);
    if (!self)
        co_return;
    if (!booking) {
        // The runner turned the read away (busy) or it failed.
        self->m_sourceError = companionRunnerError(*container);
        if (!self->m_sourceError)
            self->m_sourceError = std::make_exception_ptr(std::runtime_error("runner busy"));
        self->render();
        co_return;
    }
    self->m_sourceError = nullptr;
    self->m_source = booking;
    if (companionReserveOfferForm(self->m_mode))
        self->m_offerText = yuanText(booking->totalMinor);
    // Copied without a check against the window. If the old time no longer fits, timeValid() is
    // false for a re-quote and a new time has to be chosen.
    self->m_startAt = booking->startAt;
    self->m_adultCount = booking->adults;
    self->m_childCount = booking->children;
    self->m_contactName = booking->contactName;
    self->m_contactPhone = booking->contactPhone;
    self->m_notes = booking->notes;
    self->render();
}

// Stores the three messages but does not show them, so a caller that stops on false has to render.
// All checks run each time, which lets all faulty fields be marked at once and clears messages
// that no longer apply.
bool CompanionReservePage::validate()
{
    m_offerError = companionReserveOfferForm(m_mode) && !companionOfferMinor(m_offerText)
                       ? QStringLiteral("请输入 0.01 至 1000000 元，最多两位小数")
                       : QString();
    // The contact is the order's own when revising or re-quoting: read only,
    // not sent, and read back masked ("138****0001"), so it is not judged.
    const bool contactSent =
        m_mode != CompanionReserveMode::Revise && !companionReserveRequote(m_mode);
    m_nameError = contactSent && m_contactName.trimmed().isEmpty()
                      ? QStringLiteral("请填写联系姓名")
                      : QString();
    m_phoneError = contactSent && !companionReservePhoneValid(m_contactPhone)
                       ? QStringLiteral("请填写有效手机号")
                       : QString();
    // Counts outside the range refuse the submission without a message of their own. With no form
    // there are no steppers to ask, and the check passes.
    const bool people =
        !m_parts.adults || (!m_parts.adults->outOfRange() && !m_parts.children->outOfRange());
    return m_offerError.isEmpty() && m_nameError.isEmpty() && m_phoneError.isEmpty() && people;
}

void CompanionReservePage::pressButton()
{
    // Works out the facts again instead of trusting the label last shown, because the window may
    // have moved on since the last render(). Only the action is used here, not the texts.
    const std::optional<CompanionProduct> product = selectedProduct();
    if (!product)
        return;
    const auto held = window(*product);
    CompanionReserveBarFacts facts;
    facts.mode = m_mode;
    facts.busy = busy();
    facts.timeValid = timeValid(held);
    facts.quoteFailed = m_quoteFailed;
    facts.submitAllowed = submitAllowed(*product, held);
    facts.quote = m_quote;
    switch (companionReserveBar(facts).action) {
    case CompanionReserveAction::None:
        return;
    case CompanionReserveAction::Quote:
        spawn(getQuote(this), kTag);
        return;
    case CompanionReserveAction::Book:
        spawn(submit(this), kTag);
        return;
    case CompanionReserveAction::Revise:
        spawn(submitRevision(this), kTag);
        return;
    }
}

// Turns a held quote into a booking, or into a re-quoted one. The checks before the request repeat
// what the bar has asked for, since the state may have changed since. The form stays open unless a
// booking comes back.
QCoro::Task<> CompanionReservePage::submit(QPointer<CompanionReservePage> self)
{
    const bool valid = self->validate();
    const std::optional<CompanionProduct> product = self->selectedProduct();
    // The quote must belong to what the form shows now: the body built here has to equal the
    // signature the quote was scheduled for.
    if (!valid || !self->m_quote || !product ||
        std::optional<QString>(QString::fromUtf8(toJsonBytes(self->pricingBody(*product)))) !=
            self->m_signature) {
        self->render();
        co_return;
    }
    const bool requote = companionReserveRequote(self->m_mode);
    if (requote && !self->m_source)
        co_return;
    const auto held = self->window(*product);
    if (!self->m_startAt || !held || !held->contains(*self->m_startAt)) {
        // The time has slid out of the window since it was chosen, for instance because the form
        // stood open. Time and quote are both cleared, so the buyer has to pick again.
        self->clearQuote();
        self->m_startAt.reset();
        self->render();
        co_return;
    }
    // Checked once more against the clock, as the expiry timer may not have fired yet. The buyer
    // is told and has to confirm a new price instead of sending an old one.
    if (self->m_quote->isExpiredAt(self->now())) {
        self->clearQuote();
        self->m_quoteFailed = true;
        OrvatSnackBar::show(self.data(), QStringLiteral("报价已过期，请重新核算并确认费用"));
        self->render();
        co_return;
    }

    ProviderContainer *container = &self->m_container;
    OrderedJson body = OrderedJson::object();
    // Neither time nor counts nor coupon are sent: the quote id stands for them, which is why the
    // match with the signature above matters.
    body["quote_id"] = self->m_quote->id;
    std::function<QCoro::Task<CompanionBooking>(QString)> run;
    QString operation;
    const auto repository = container->read(companionRepositoryProvider);
    const QString requoteId = self->m_route.requoteBookingId.value_or(QString());
    if (requote) {
        // The version that loadOriginal() read together with the booking shown, not one fetched
        // afresh at this point.
        body["expected_version"] = self->m_source->version;
        operation = QStringLiteral("requote-") + requoteId;
        run = std::bind(bookingWriteRun, repository, requoteId, QStringLiteral("/requote"), body,
                        std::placeholders::_1);
    } else {
        body["contact_name"] = self->m_contactName.trimmed();
        body["contact_phone"] = self->m_contactPhone.trimmed();
        body["notes"] = self->m_notes.trimmed();
        operation = QStringLiteral("create-booking");
        run = std::bind(createRun, repository, body, std::placeholders::_1);
    }
    const std::optional<CompanionBooking> booking =
        co_await runner(*container).execute(operation, body, run);
    // No booking means the runner refused or the request failed. An error it holds is shown by
    // runnerChanged(), and the fields keep their content for another try.
    if (!self || !booking)
        co_return;
    // Done before the navigation, so the lists and the old booking are read again when next shown.
    // The container pointer is used after the test of the page, as the page supplied it.
    container->invalidate(companionBookingsProvider);
    container->invalidate(companionFilteredBookingsProvider);
    if (requote)
        container->invalidate(companionBookingProvider(requoteId));
    if (Router *router = Router::of(self.data()))
        router->replace(AppRoutes::companionBookingPath(booking->id));
}

// Sends a revision without a quote and without a window check. It writes the time, the counts and
// the notes; the contact is left out because it is read-only here.
QCoro::Task<> CompanionReservePage::submitRevision(QPointer<CompanionReservePage> self)
{
    const bool valid = self->validate();
    if (!valid || !self->m_source || !self->m_startAt) {
        self->render();
        co_return;
    }
    ProviderContainer *container = &self->m_container;
    const QString bookingId = self->m_route.bookingId.value_or(QString());
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = self->m_source->version;
    // Sent in UTC, so the text ends in Z: 09:00 Beijing time on 1 March is written as 01:00 on the
    // same day.
    body["start_at"] = self->m_startAt->toUTC().toString(Qt::ISODate);
    body["adults"] = self->m_adultCount;
    body["children"] = self->m_childCount;
    body["notes"] = self->m_notes.trimmed();
    std::function<QCoro::Task<CompanionBooking>(QString)> run =
        std::bind(bookingWriteRun, container->read(companionRepositoryProvider), bookingId,
                  QStringLiteral("/revise"), body, std::placeholders::_1);
    const std::optional<CompanionBooking> booking =
        co_await runner(*container).execute(QStringLiteral("revise-") + bookingId, body, run);
    if (!self || !booking)
        co_return;
    container->invalidate(companionBookingsProvider);
    container->invalidate(companionFilteredBookingsProvider);
    container->invalidate(companionBookingProvider(booking->id));
    if (self->m_route.requoteBookingId)
        container->invalidate(companionBookingProvider(*self->m_route.requoteBookingId));
    if (Router *router = Router::of(self.data()))
        router->replace(AppRoutes::companionBookingPath(booking->id));
}

// --- Choices

void CompanionReservePage::pickDate()
{
    // The task keeps a QPointer to the page, so the page can be closed while the sheet is open.
    spawn(runPickDate(this), kTag);
}

void CompanionReservePage::pickTime()
{
    spawn(runPickTime(this), kTag);
}

void CompanionReservePage::pickRule()
{
    spawn(runPickRule(this), kTag);
}

void CompanionReservePage::pickCoupon()
{
    spawn(runPickCoupon(this), kTag);
}

// Lets the day be chosen and then, outside revising, goes on to the time. No field changes if the
// date picker is dismissed.
QCoro::Task<> CompanionReservePage::runPickDate(QPointer<CompanionReservePage> self)
{
    const std::optional<CompanionProduct> product = self->selectedProduct();
    if (!product)
        co_return;
    const bool revise = self->m_mode == CompanionReserveMode::Revise;
    const auto held = self->window(*product);
    if (!revise && !held)
        co_return;
    // The days offered run from the window's first to its last day. A revision without a window is
    // offered today and the 365 days after it.
    const QDate first = held ? CompanionBookingWindow::day(held->earliest())
                             : CompanionBookingWindow::day(self->now());
    const QDate last = held ? CompanionBookingWindow::day(held->latest()) : first.addDays(365);
    QDate initial = self->m_startAt ? CompanionBookingWindow::day(*self->m_startAt) : first;
    // A stored day may lie outside the days offered: 3 June with a range of 10 to 20 June opens
    // the picker at 10 June.
    initial = std::clamp(initial, first, last);
    std::function<QCoro::Task<std::optional<QDate>>()> show = [context = QPointer<QWidget>(self),
                                                               initial, first, last] {
        return showOrvatDatePicker(context.data(), initial, first, last);
    };
    const std::optional<QDate> date = co_await guardedModal<QDate>(self.data(), show);
    if (!self || !date)
        co_return;
    if (revise) {
        // Keeps the time of day and changes only the date, or starts at 09:00 if none was set. The
        // clock is read in Beijing time and converted back, so 09:00 is stored as 01:00 UTC.
        const QTime clock = self->m_startAt ? companionBeijingClock(*self->m_startAt) : QTime(9, 0);
        self->m_startAt = companionUtcFromBeijing(*date, clock);
        self->render();
        co_return;
    }
    co_await pickBoundedTime(self, *date);
}

// Revising uses a free time picker that is not limited by the window. The other modes need a day
// first: without one the date step runs, and it leads on to the time by itself.
QCoro::Task<> CompanionReservePage::runPickTime(QPointer<CompanionReservePage> self)
{
    if (self->m_mode == CompanionReserveMode::Revise) {
        const std::optional<QDateTime> picked = co_await companionPickTime(self, self->m_startAt);
        if (!self || !picked)
            co_return;
        self->m_startAt = picked;
        self->render();
        co_return;
    }
    if (!self->m_startAt) {
        co_await runPickDate(self);
        co_return;
    }
    co_await pickBoundedTime(self, CompanionBookingWindow::day(*self->m_startAt));
}

// Picks an hour and then a time within it from the window's own times on that date. Dismissing
// either sheet leaves the former time in place, because m_startAt is written after the second one.
QCoro::Task<> CompanionReservePage::pickBoundedTime(QPointer<CompanionReservePage> self, QDate date)
{
    const std::optional<CompanionProduct> product = self->selectedProduct();
    if (!product)
        co_return;
    const auto held = self->window(*product);
    if (!held)
        co_return;
    // One list for both sheets.
    const QList<QDateTime> candidates = held->times(date);
    if (candidates.isEmpty())
        co_return;
    std::vector<OrvatChoice<int>> hours;
    for (const CompanionHourChoice &choice : companionReserveHourChoices(candidates))
        hours.push_back({choice.hour, choice.label});
    // An hour is marked as current only if the stored time is on the chosen date. The same hour on
    // another day is not the present choice.
    std::optional<int> current;
    if (self->m_startAt && CompanionBookingWindow::day(*self->m_startAt) == date)
        current = companionBeijingClock(*self->m_startAt).hour();
    std::function<QCoro::Task<std::optional<int>>()> showHours = [context = QPointer<QWidget>(self),
                                                                  hours, current] {
        return showOrvatChoiceSheet<int>(context.data(), QStringLiteral("选择出行小时（北京时间）"),
                                         hours, current);
    };
    const std::optional<int> hour = co_await guardedModal<int>(self.data(), showHours);
    if (!self || !hour)
        co_return;

    // The choices carry the full instant in milliseconds, so the result needs no putting together
    // from date, hour and minute. For the same reason a stored time on another date matches none
    // of them.
    std::vector<OrvatChoice<qint64>> minutes;
    for (const CompanionMinuteChoice &choice : companionReserveMinuteChoices(candidates, *hour))
        minutes.push_back({choice.epochMs, choice.label});
    std::optional<qint64> currentMinute;
    if (self->m_startAt)
        currentMinute = self->m_startAt->toMSecsSinceEpoch();
    std::function<QCoro::Task<std::optional<qint64>>()> showMinutes =
        [context = QPointer<QWidget>(self), minutes, currentMinute] {
            return showOrvatChoiceSheet<qint64>(
                context.data(), QStringLiteral("选择出行时间（北京时间）"), minutes, currentMinute);
        };
    const std::optional<qint64> chosen = co_await guardedModal<qint64>(self.data(), showMinutes);
    if (!self || !chosen)
        co_return;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*chosen, Qt::UTC);
    // The product may have changed and the window moved on while the sheets were open, so the
    // chosen instant is tested again. One that no longer fits clears the time instead of being
    // stored.
    const std::optional<CompanionProduct> again = self->selectedProduct();
    const auto still = again ? self->window(*again) : std::nullopt;
    if (still && still->contains(at))
        self->m_startAt = at;
    else
        self->m_startAt.reset();
    self->clearQuote();
    self->render();
}

// Offers the rules as choices by id, with the reference price in each line. Dismissing the sheet
// or choosing the rule already shown changes nothing, so the time and the quote are kept.
QCoro::Task<> CompanionReservePage::runPickRule(QPointer<CompanionReservePage> self)
{
    const auto value = self->m_container.read(companionDemandOptionsProvider);
    const auto *page = value.valueOrNull();
    if (!page || page->items.isEmpty())
        co_return;
    const std::optional<CompanionProduct> shown = self->selectedProduct();
    std::vector<OrvatChoice<QString>> rules;
    for (const CompanionProduct &rule : page->items)
        rules.push_back({rule.id, rule.title + QStringLiteral(" · ") + rule.locationName +
                                      QStringLiteral(" · ") +
                                      QString::number(rule.durationMinutes) +
                                      QStringLiteral("分钟 · 参考¥") + yuanText(rule.priceMinor)});
    std::optional<QString> selected;
    if (shown)
        selected = shown->id;
    std::function<QCoro::Task<std::optional<QString>>()> show = [context = QPointer<QWidget>(self),
                                                                 rules, selected] {
        return showOrvatChoiceSheet<QString>(context.data(), QStringLiteral("选择服务与时长"),
                                             rules, selected);
    };
    const std::optional<QString> chosen = co_await guardedModal<QString>(self.data(), show);
    if (!self || !chosen || (shown && *chosen == shown->id))
        co_return;
    // Time, coupon and counts were chosen under the former rule, whose window and limits need not
    // apply to the new one, so they go back to their start values. The offer text stays as typed.
    self->m_ruleId = chosen;
    self->m_startAt.reset();
    self->clearQuote();
    self->m_coupon.reset();
    self->m_adultCount = 1;
    self->m_childCount = 0;
    self->cancelTimers();
    self->render();
}

// Opens the coupon picker with the product's id and price as they are now and the held coupon
// marked.
QCoro::Task<> CompanionReservePage::runPickCoupon(QPointer<CompanionReservePage> self)
{
    const std::optional<CompanionProduct> product = self->selectedProduct();
    if (!product)
        co_return;
    std::optional<QString> current;
    if (self->m_coupon)
        current = self->m_coupon->item.id;
    std::function<QCoro::Task<std::optional<CompanionCouponSelection>>()> show =
        [context = QPointer<QWidget>(self), id = product->id, price = product->priceMinor,
         current] { return showCompanionCouponPicker(context.data(), id, price, current); };
    const std::optional<CompanionCouponSelection> picked =
        co_await guardedModal<CompanionCouponSelection>(self.data(), show);
    // Dismissed: the coupon stays.
    if (!self || !picked)
        co_return;
    // A selection may also carry no coupon, which removes the held one. That differs from
    // dismissing the picker, which ends above.
    self->chooseCoupon(picked->coupon);
}

} // namespace orvat
