/*
 * Builds the action buttons of one booking, as a bottom bar or an in-page panel, and runs what
 * each button stands for. A click goes through trigger(), which spawns
 * performCompanionBookingAction; that function dispatches to a coroutine that asks its questions,
 * sends a command and then invalidates the providers holding the booking. Widget and session can
 * both change while a dialog is open, so the coroutines check a Visit after each question before
 * going on. The buttons are rebuilt from the booking whenever it changes, and are disabled while a
 * command is loading.
 */
#include "companion_booking_actions.h"

#include "app/api/companion/companion_payment_launcher.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_pick_time.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_delegate/companion_delegate_picker.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/companion/companion_display.h"
#include "app/session/session_store.h"
#include "app/utils/action_guard.h"
#include "companion_command_calls.h"
#include "companion_reschedule_reason.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/time/iso_date_time.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.booking.action");
const QString kStale = QStringLiteral("预约状态已变化，请刷新后重试");

// Starts a command body with the version of the booking copy the user acted on. Callers pass the
// version they were started with, not one read later, so that a change made in between can be
// noticed.
OrderedJson versionBody(qint64 version)
{
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = version;
    return body;
}

// Remembers the widget and the session an action started with. A coroutine keeps it across its
// dialogs and stops when the widget is gone or another identity is signed in, so answers given in
// one session are not sent in the next. The container is a raw pointer and has to outlive the
// coroutine, which may still invalidate providers after the widget has gone.
struct Visit
{
    QPointer<QWidget> context;
    ProviderContainer *container;
    SessionIdentity identity;

    bool stillHere() const
    {
        // The widget is tested first, so the container is not read once the widget is destroyed.
        return context && container->read(sessionIdentityProvider) == identity;
    }
};

// A two-button confirmation; true only for the confirming button.
QCoro::Task<bool> confirm(QPointer<QWidget> context, QString title, QString text, QString back,
                          QString yes)
{
    if (!context)
        co_return false;
    auto *dialog = new OrvatAlertDialog(title, text);
    dialog->addAction(back, false);
    dialog->addAction(yes, true);
    // The answer is empty when the dialog closes without a button, which counts as a no. The
    // has_value() test has to come first because any_cast throws on an empty any.
    const std::any answer = co_await showOrvatDialog(context.data(), dialog);
    co_return answer.has_value() && std::any_cast<bool>(answer);
}

// Takes its arguments by value because it stays suspended while the dialog is open, when a
// reference to a caller's local could dangle.
QCoro::Task<> showCode(QPointer<QWidget> context, QString purpose, CompanionCode code)
{
    if (!context)
        co_return;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *digits = new OrvatLabel(code.code, content);
    digits->setObjectName(QStringLiteral("companion-confirmation-code"));
    digits->setFont(orvatFont(32, 700));
    digits->setAlignment(Qt::AlignCenter);
    digits->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    digits->setAccessibleName(code.code);
    auto *expiry =
        new OrvatLabel(QStringLiteral("有效至 ") + companionTime(code.expiresAt), content);
    expiry->setAlignment(Qt::AlignCenter);
    auto *hint =
        new OrvatLabel(QStringLiteral("现场确认服务时间后再向当前服务人员出示。"), content);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    for (QLabel *label : {expiry, hint})
        label->setAccessibleName(label->text());
    column->addWidget(digits);
    column->addWidget(expiry);
    column->addWidget(hint);
    auto *dialog = new OrvatAlertDialog;
    dialog->setTitle(purpose == QLatin1String("start") ? QStringLiteral("开始确认码")
                                                       : QStringLiteral("结束确认码"));
    dialog->setContentWidget(content);
    dialog->addAction(QStringLiteral("关闭"));
    co_await showOrvatDialog(context.data(), dialog);
}

// Asks for the trip change and sends it.
QCoro::Task<> performChange(Visit visit, CompanionBooking booking)
{
    // This repeats the visibility rule for Change, so a call that did not come from a visible
    // button also ends before any picker opens.
    const bool direct = booking.isDirectDemand();
    if (direct && booking.status != QLatin1String("BOOKED"))
        co_return;
    std::optional<QDateTime> start = booking.startAt;
    // Once the service is running the start can no longer move, so the booked start is kept and
    // only the duration is asked. In other states the picker opens on the current start.
    if (booking.status != QLatin1String("IN_SERVICE")) {
        start = co_await companionPickTime(visit.context.data(), booking.startAt);
        if (!start || !visit.stillHere())
            co_return;
    }
    // Reached with no start only for a booking in service that has no startAt; `start_at` could
    // not be filled then.
    if (!start)
        co_return;
    // The number entered is the new total, not the extra time: adding 60 minutes to a 120-minute
    // booking means typing 180. A direct demand skips the question and sends its present duration.
    qint64 minutes = booking.durationMinutes;
    if (!direct) {
        const auto text = co_await companionTextDialog(
            visit.context.data(),
            booking.status == QLatin1String("IN_SERVICE") ? QStringLiteral("申请加时")
                                                          : QStringLiteral("申请服务时长"),
            QStringLiteral("变更后的总时长（分钟）"), std::nullopt, CompanionTextKind::Numeric);
        if (!text || !visit.stillHere())
            co_return;
        // Text that is not a number, overflows 64 bits, or is zero or negative ends the change
        // without a message and without sending.
        bool ok = false;
        minutes = text->toLongLong(&ok);
        if (!ok || minutes <= 0)
            co_return;
    }
    std::optional<QString> reason;
    if (direct)
        reason = co_await companionDirectRescheduleReason(visit.context.data(), minutes);
    else
        reason = co_await companionTextDialog(visit.context.data(), QStringLiteral("变更原因"));
    if (!reason || !visit.stillHere())
        co_return;
    OrderedJson body = versionBody(booking.version);
    body["start_at"] = IsoDateTime::formatUtc(*start).toStdString();
    body["duration_minutes"] = minutes;
    body["reason"] = reason->toStdString();
    // The first string joins booking id and segment, so it is the same for repeated changes of one
    // booking and differs between bookings. Providers are invalidated only after a successful
    // send; a failed one leaves the shown data as it was.
    if (co_await sendCompanionBookingAction(visit.container,
                                            booking.id + QStringLiteral("-changes"), booking.id,
                                            QStringLiteral("changes"), body))
        invalidateAfterCompanionBookingAction(*visit.container, booking.id);
}

QCoro::Task<> performDelegate(Visit visit, CompanionBooking booking)
{
    if (!booking.can(QStringLiteral("delegate")))
        co_return;
    const auto chosen = co_await selectCompanionDelegate(visit.context.data(), booking);
    if (!chosen || !visit.stillHere())
        co_return;
    // The order may have moved while the picker was open: look again.
    ProviderContainer *container = visit.container;
    // Invalidating before the read makes the future below deliver a newly loaded booking instead
    // of the value already held.
    container->invalidate(companionBookingProvider(booking.id));
    std::optional<CompanionBooking> fresh;
    try {
        fresh = co_await container->read(companionBookingProvider(booking.id).future());
    } catch (...) {
        // A failed reload is treated like a changed booking: without a fresh copy nothing is sent,
        // and the stale message appears if the user is still here.
        fresh.reset();
    }
    if (!visit.stillHere())
        co_return;
    // The version has to match exactly, even if delegating is still allowed. If the picker was
    // opened on version 7 and the reload gives 8, the choice is dropped and the user is told to
    // refresh.
    if (!fresh || !fresh->can(QStringLiteral("delegate")) || fresh->version != booking.version) {
        OrvatSnackBar::show(visit.context.data(), kStale);
        co_return;
    }
    OrderedJson body = versionBody(booking.version);
    // The friend's id is numeric here but goes into the body as a string, unlike
    // `expected_version`, which stays a number.
    body["target_user_id"] = QString::number(chosen->friendUserId).toStdString();
    if (co_await sendCompanionBookingAction(container, QStringLiteral("delegate-") + booking.id,
                                            booking.id, QStringLiteral("delegate-grants"), body))
        container->invalidate(companionBookingProvider(booking.id));
}

// Asks for the stars, listed from 5 down to 1, and then for the text. Closing either one abandons
// the review, and nothing is sent until both answers are there.
QCoro::Task<> performReview(Visit visit, CompanionBooking booking)
{
    std::vector<OrvatChoice<int>> stars;
    for (int n = 5; n >= 1; --n)
        stars.push_back({n, QString::number(n) + QStringLiteral(" 星")});
    const auto rating =
        co_await showOrvatChoiceSheet<int>(visit.context.data(), QStringLiteral("评价服务"), stars);
    if (!rating || !visit.stillHere())
        co_return;
    const auto content =
        co_await companionTextDialog(visit.context.data(), QStringLiteral("评价内容"));
    if (!content || !visit.stillHere())
        co_return;
    OrderedJson body = versionBody(booking.version);
    body["rating"] = *rating;
    body["content"] = content->toStdString();
    if (co_await sendCompanionBookingAction(visit.container,
                                            booking.id + QStringLiteral("-reviews"), booking.id,
                                            QStringLiteral("reviews"), body))
        invalidateAfterCompanionBookingAction(*visit.container, booking.id);
}

// The actions whose only question is one text.
struct TextStep
{
    // Used twice by performText: as the command's segment and, joined to the booking id, as the
    // first argument of the send.
    QString segment;
    QString title;
    QString label;
    CompanionTextKind kind;
    const char *key; // the body's key for the text
};

// An empty result means the action asks for no text, and the dispatcher then hands it to
// performPlain. Start and End share one segment, so the body's "action" added in performText is
// what tells them apart.
std::optional<TextStep> textStepOf(CompanionBookingAction action)
{
    using A = CompanionBookingAction;
    switch (action) {
    case A::Cancel:
        return TextStep{QStringLiteral("cancel"), QStringLiteral("取消原因"),
                        QStringLiteral("请填写说明"), CompanionTextKind::Text, "reason"};
    case A::Dispute:
        return TextStep{QStringLiteral("disputes"), QStringLiteral("售后说明"),
                        QStringLiteral("请填写说明"), CompanionTextKind::Text, "reason"};
    case A::Start:
        return TextStep{QStringLiteral("fulfillment-events"), QStringLiteral("开始服务"),
                        QStringLiteral("现场用户确认码"), CompanionTextKind::Numeric, "code"};
    case A::End:
        return TextStep{QStringLiteral("fulfillment-events"), QStringLiteral("结束服务"),
                        QStringLiteral("现场用户确认码"), CompanionTextKind::Numeric, "code"};
    default:
        return std::nullopt;
    }
}

QCoro::Task<> performText(Visit visit, CompanionBooking booking, CompanionBookingAction action,
                          TextStep step)
{
    const auto text = co_await companionTextDialog(visit.context.data(), step.title, step.label,
                                                   std::nullopt, step.kind);
    if (!text || !visit.stillHere())
        co_return;
    OrderedJson body = versionBody(booking.version);
    // Cancel and Dispute are fully described by their segment; adding "action" for them would put
    // an extra key into the body.
    if (action == CompanionBookingAction::Start || action == CompanionBookingAction::End)
        body["action"] = action == CompanionBookingAction::Start ? "start" : "end";
    body[step.key] = text->toStdString();
    if (co_await sendCompanionBookingAction(visit.container, booking.id + "-" + step.segment,
                                            booking.id, step.segment, body))
        invalidateAfterCompanionBookingAction(*visit.container, booking.id);
}

// Handles the actions left over by the dispatcher: Claim, the two candidate decisions,
// WithdrawClaim, ConfirmZeroPayment and ConfirmComplete. The segment starts as the action's name,
// which only Claim uses unchanged; the others replace it, for example `withdraw_claim` by
// `withdraw-claim`.
QCoro::Task<> performPlain(Visit visit, CompanionBooking booking, CompanionBookingAction action)
{
    using A = CompanionBookingAction;
    QString segment = companionBookingActionName(action);
    OrderedJson body = versionBody(booking.version);
    switch (action) {
    case A::Accept:
    case A::Reject:
        // Accept and Reject go to the same segment and differ only in "decision".
        segment = QStringLiteral("candidate-decisions");
        body["decision"] = action == A::Accept ? "accept" : "reject";
        break;
    case A::WithdrawClaim:
        // Giving up a claim cannot be undone, so it needs an explicit yes. The short-circuit asks
        // stillHere() only after that yes, and either failure ends the action before sending.
        if (!co_await confirm(visit.context, QStringLiteral("放弃本次抢占？"),
                              QStringLiteral("确认后释放本次保留时段，不能再次抢占此预约。"),
                              QStringLiteral("继续等待"), QStringLiteral("确认放弃")) ||
            !visit.stillHere())
            co_return;
        segment = QStringLiteral("withdraw-claim");
        break;
    case A::ConfirmZeroPayment:
        segment = QStringLiteral("confirm-zero-payment");
        break;
    case A::ConfirmComplete:
        if (!co_await confirm(visit.context, QStringLiteral("确认服务已完成？"),
                              booking.isDirectDemand()
                                  ? QStringLiteral("请核对实际服务后确认完成。")
                                  : QStringLiteral("请核对实际服务后确认，存在争议可先申请售后。"),
                              QStringLiteral("返回"), QStringLiteral("确认完成")) ||
            !visit.stillHere())
            co_return;
        // Completion shares its segment with Start and End and is identified by its own "action"
        // value.
        segment = QStringLiteral("fulfillment-events");
        body["action"] = "confirm_complete";
        break;
    default:
        break;
    }
    const bool sent = co_await sendCompanionBookingAction(
        visit.container, booking.id + "-" + segment, booking.id, segment, body);
    if (!sent)
        co_return;
    invalidateAfterCompanionBookingAction(*visit.container, booking.id);
    // The refresh above runs even if the widget has gone, but opening the claimed booking's page
    // needs a live widget to find the router from, and there may be no router above it.
    if (action == A::Claim && visit.context) {
        if (Router *router = Router::of(visit.context.data()))
            router->push(AppRoutes::companionBookingPath(booking.id));
    }
}

QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Adapts the change to the std::any result that the guarded modal call works with. The result is
// empty because a change has no answer to hand back.
QCoro::Task<std::any> changeAsModal(QPointer<QWidget> context, ProviderContainer *container,
                                    CompanionBooking booking)
{
    co_await performCompanionBookingAction(context, container, std::move(booking),
                                           CompanionBookingAction::Change);
    co_return std::any();
}

// A direct demand's change is a modal: a second tap opens no second set of
// pickers.
QCoro::Task<> runChangeModal(QPointer<QWidget> context, ProviderContainer *container,
                             CompanionBooking booking)
{
    // std::bind stores its own copies of the arguments, so the booking stays valid for as long as
    // the callable is kept, after this frame's own copy has been moved from.
    co_await GuardedNavigation::runGuardedModal(
        context, std::bind(changeAsModal, context, container, std::move(booking)));
}

} // namespace

// Entry point for every action. The Visit is taken before the first question, so all later checks
// compare with the session in which the action began. Actions with a flow of their own return from
// the switch; the rest fall through to the text step or, failing that, to performPlain.
QCoro::Task<> performCompanionBookingAction(QPointer<QWidget> context, ProviderContainer *container,
                                            CompanionBooking booking, CompanionBookingAction action)
{
    using A = CompanionBookingAction;
    if (!context)
        co_return;
    const Visit visit{context, container, container->read(sessionIdentityProvider)};
    switch (action) {
    case A::Revise: {
        // The id in the query tells the form which booking to edit. A direct demand goes back to
        // the demand form, any other booking to the reservation page of its product.
        const QString base = booking.isDirectDemand()
                                 ? AppRoutes::companionDemandsNew
                                 : AppRoutes::companionReservePath(booking.productId);
        co_await pushLocation(context, base + QStringLiteral("?booking_id=") + booking.id);
        co_return;
    }
    case A::Requote: {
        // The form is chosen by isBuyerOffer() here, not by isDirectDemand() as in Revise. A buyer
        // offer with id "b1" that is not a direct demand opens the demand form with
        // `?requote_booking_id=b1&legacy_rule=true`; a direct one gets the same without the last
        // part.
        QString location = booking.isBuyerOffer()
                               ? AppRoutes::companionDemandsNew
                               : AppRoutes::companionReservePath(booking.productId);
        location += QStringLiteral("?requote_booking_id=") + booking.id;
        if (booking.isBuyerOffer() && !booking.isDirectDemand())
            location += QStringLiteral("&legacy_rule=true");
        co_await pushLocation(context, location);
        co_return;
    }
    case A::Pay:
        payCompanionBooking(context.data(), *container, booking);
        co_return;
    case A::Delegate:
        co_await performDelegate(visit, booking);
        co_return;
    case A::RevokeDelegate:
        // The grant is addressed by its own id and version, not by those of the booking, so
        // without a grant id there is nothing to revoke.
        if (!booking.delegateGrantId)
            co_return;
        if (co_await sendCompanionGrantRevocation(container, *booking.delegateGrantId,
                                                  booking.delegateGrantVersion))
            container->invalidate(companionBookingProvider(booking.id));
        co_return;
    case A::StartCode:
    case A::EndCode: {
        const QString purpose =
            action == A::StartCode ? QStringLiteral("start") : QStringLiteral("end");
        const auto code =
            co_await sendCompanionCodeRequest(container, booking.id, booking.version, purpose);
        if (!code)
            co_return;
        // The booking is reloaded even if the user has left, since the request has already gone
        // through. The code itself is shown only to the session that asked for it.
        container->invalidate(companionBookingProvider(booking.id));
        if (visit.stillHere())
            co_await showCode(context, purpose, *code);
        co_return;
    }
    case A::Change:
        co_await performChange(visit, booking);
        co_return;
    case A::Review:
        co_await performReview(visit, booking);
        co_return;
    default:
        break;
    }
    // Only Cancel, Dispute, Start and End have a text step.
    if (const auto step = textStepOf(action)) {
        co_await performText(visit, booking, action, *step);
        co_return;
    }
    co_await performPlain(visit, booking, action);
}

void payCompanionBooking(const QWidget *context, ProviderContainer &container,
                         const CompanionBooking &booking, std::optional<QString> changeId)
{
    // No payment app exists on this desktop: no attempt is created and
    // nothing is sent, for the order or for a trip change alike.
    Q_UNUSED(booking);
    Q_UNUSED(changeId);
    const auto launcher = container.read(companionPaymentLauncherProvider);
    if (!launcher->canLaunch())
        OrvatSnackBar::show(context, QStringLiteral("请在手机应用中使用微信或支付宝付款"),
                            std::chrono::seconds(4));
}

// ---------------------------------------------------------------- widget

CompanionBookingActions::CompanionBookingActions(ProviderContainer &container,
                                                 CompanionBooking booking,
                                                 CompanionActionsForm form,
                                                 CompanionMainActionPlace mainAction,
                                                 ActionGuard *guard, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_booking(std::move(booking))
    , m_form(form)
    , m_mainAction(mainAction)
    , m_guard(guard)
    , m_watcher(this, [this] { updateBusy(); })
{
    setObjectName(form == CompanionActionsForm::Bar ? QStringLiteral("companion-booking-bar")
                                                    : QStringLiteral("companion-booking-panel"));
    // The watcher needs its container before the first update, and the buttons have to exist
    // before updateNow() because updateBusy() sets the enabled state on the buttons it finds.
    m_watcher.useContainer(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    m_watcher.updateNow();
}

CompanionBookingActions::~CompanionBookingActions() = default;

void CompanionBookingActions::setBooking(const CompanionBooking &booking)
{
    // An equal booking keeps the present buttons. Pointers obtained from button() therefore stay
    // valid across such a call, but not across a real change.
    if (booking == m_booking)
        return;
    m_booking = booking;
    rebuild();
    // New buttons start enabled, so the busy state has to be applied again, and for a direct
    // demand the booking to watch may have another id.
    m_watcher.updateNow();
}

// Null when the action has no button in this form, for example a further action in the bar. The
// pointer dies with the next rebuild().
QPushButton *CompanionBookingActions::button(CompanionBookingAction action) const
{
    return m_buttons.value(action, nullptr);
}

void CompanionBookingActions::trigger(CompanionBookingAction action)
{
    if (companionRunnerBusy(m_container))
        return; // one command at a time; the runner would refuse it anyway
    // The spawned coroutine can outlive this widget, so it gets a QPointer that turns null instead
    // of a bare `this`.
    QPointer<QWidget> self(this);
    // This branch goes to the modal guard even if an ActionGuard was given, so m_guard has no part
    // in a direct demand's change.
    if (action == CompanionBookingAction::Change && m_booking.isDirectDemand()) {
        spawn(runChangeModal(self, &m_container, m_booking), kTag);
        return;
    }
    if (!m_guard) {
        spawn(performCompanionBookingAction(self, &m_container, m_booking, action), kTag);
        return;
    }
    // The bound call holds a copy of m_booking. A later setBooking() leaves the running action on
    // the version the user saw when clicking.
    spawn(m_guard->run(
              std::bind(performCompanionBookingAction, self, &m_container, m_booking, action)),
          kTag);
}

void CompanionBookingActions::rebuild()
{
    // Deleting the body destroys its child buttons at once, so the map has to be cleared with it
    // or it would keep dangling pointers. On the first call m_body has to be null.
    delete m_body;
    m_buttons.clear();
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    const auto visible = companionVisibleActions(companionActionFacts(m_booking));
    const bool direct = m_booking.isDirectDemand();
    // Creates a button and registers it in m_buttons, which is how button() and updateBusy() find
    // it. An empty label means the action's usual text; the bar passes a shorter one for Reject.
    auto makeButton = [this, direct](CompanionBookingAction action, bool filled,
                                     const QString &label = {}) {
        auto *button = new QPushButton(
            label.isEmpty() ? companionBookingActionLabel(action, direct) : label, m_body);
        button->setObjectName(QStringLiteral("companion-action-") +
                              companionBookingActionName(action));
        button->setAccessibleName(button->text());
        const bool warning =
            action == CompanionBookingAction::Cancel || action == CompanionBookingAction::Reject;
        styleCompanionButton(button,
                             filled ? CompanionButtonLook::Filled : CompanionButtonLook::Outlined,
                             warning ? CompanionButtonTone::Warning : CompanionButtonTone::Accent);
        // A row of actions keeps one height, outlined or not.
        button->setMinimumHeight(40);
        // Only the action is captured. The booking is read from m_booking inside trigger(), at the
        // time of the click.
        connect(button, &QPushButton::clicked, this, [this, action] { trigger(action); });
        m_buttons.insert(action, button);
        return button;
    };
    if (m_form == CompanionActionsForm::Bar) {
        const auto bar = companionActionBar(visible);
        // Without a main action the bar disappears entirely, even if further actions are visible;
        // those are the panel's to show.
        if (!bar.main) {
            m_body->hide();
            setShown(false);
            return;
        }
        auto *row = new QHBoxLayout(m_body);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(12);
        if (bar.rejectBeside)
            row->addWidget(
                makeButton(CompanionBookingAction::Reject, false, QStringLiteral("换一位")));
        // The stretch of 1 gives the main button all the width that a reject button beside it does
        // not need.
        row->addWidget(makeButton(*bar.main, true), 1);
        setShown(true);
        return;
    }
    const auto panel = companionActionPanel(visible, m_mainAction);
    if (panel.isEmpty()) {
        m_body->hide();
        setShown(false);
        return;
    }
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the column's layout below makes it a child of m_body,
    // so the next rebuild() deletes it too.
    auto *panelWidget = new CompanionPanel;
    panelWidget->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("预约管理")));
    if (panel.main)
        panelWidget->addFullWidthChild(makeButton(*panel.main, true));
    auto *wrap = new QWidget;
    auto *flow = new WrapLayout(8, 8, wrap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto action : panel.further)
        flow->addWidget(makeButton(action, false));
    panelWidget->addFullWidthChild(wrap);
    column->addWidget(panelWidget);
    setShown(true);
}

// Asking to show a widget without a parent changes nothing here, so its visibility is then left to
// whoever places it.
void CompanionBookingActions::setShown(bool shown)
{
    // Never shown before it has a parent: it would open as a window of its own.
    if (!shown)
        hide();
    else if (parentWidget())
        show();
}

void CompanionBookingActions::updateBusy()
{
    // Buttons follow the shared command state, so a command sent from elsewhere disables them as
    // well.
    bool busy = m_watcher.watch(companionCommandsProvider).isLoading();
    // A direct demand also waits for its own reload, so no action starts from a copy that is just
    // being replaced. The short-circuit skips this second watch while a command is loading, when
    // the buttons are disabled anyway.
    if (m_booking.isDirectDemand())
        busy = busy || m_watcher.watch(companionBookingProvider(m_booking.id)).isLoading();
    for (QPushButton *button : std::as_const(m_buttons))
        button->setEnabled(!busy);
}

} // namespace orvat
