/*
 * Shows the cancellation requests of one booking and lets the buyer file one or the provider
 * answer one. Changes in the watched providers and in the booking lead to update, which compares a
 * snapshot of what should be on screen with the last one drawn and calls rebuild only when they
 * differ. Clicks start coroutines that check the conditions again, send the command and then
 * invalidate providers, so new data returns through the watcher. m_submitting and m_deciding keep
 * a second send of the same kind out, and the coroutines hold the section by QPointer because it
 * may be deleted while they wait.
 */
#include "companion_cancellation_section.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion_order/companion_command_calls.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_display.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.booking.cancellation");

// Filing a request and deciding on one are both limited to this single status.
bool inService(const CompanionBooking &booking)
{
    return booking.status == QLatin1String("IN_SERVICE");
}

// A missing instant reads as "to be confirmed", so its label is not left blank.
QString beijingText(const std::optional<QDateTime> &instant)
{
    if (!instant)
        return QStringLiteral("待确认");
    return companionTime(instant);
}

// The accessible name is a copy of the text made once, so code that changes the text later must
// set the name as well, as request() does for the reason error.
QLabel *line(const QString &text, QWidget *parent, const OrvatTextStyle &style)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    return label;
}

QCoro::Task<bool> confirmDecision(QPointer<QWidget> context, bool accept)
{
    auto *dialog = new OrvatAlertDialog(
        accept ? QStringLiteral("同意提前结束服务？") : QStringLiteral("拒绝本次取消申请？"),
        accept ? QStringLiteral("确认后立即结束服务。费用按真实开始到本次同意时的实际服务时长计算，"
                                "最多按约定时长收费，未服务部分退款。")
               : QStringLiteral("拒绝后订单保持服务中，请与用户继续沟通。"));
    dialog->addAction(QStringLiteral("返回"), false);
    dialog->addAction(accept ? QStringLiteral("同意并结束服务") : QStringLiteral("确认拒绝"), true);
    if (!context)
        co_return false;
    const std::any answer = co_await showOrvatDialog(context.data(), dialog);
    // An empty answer counts as not confirmed, and it has to be tested first because any_cast
    // throws on an empty std::any. It throws on another type too, so the action values above must
    // stay plain bool.
    co_return answer.has_value() && std::any_cast<bool>(answer);
}

} // namespace

QString companionCancellationStatusText(const QString &requestStatus, const QString &bookingStatus)
{
    if (requestStatus == QLatin1String("pending"))
        return QStringLiteral("等待接单人员处理，服务继续");
    if (requestStatus == QLatin1String("rejected"))
        return bookingStatus == QLatin1String("IN_SERVICE")
                   ? QStringLiteral("接单人员未同意取消，服务继续")
                   : QStringLiteral("本次取消申请未获同意");
    if (requestStatus == QLatin1String("accepted"))
        return QStringLiteral("双方已同意取消，服务已结束");
    if (requestStatus == QLatin1String("expired"))
        return QStringLiteral("订单状态已变化，原取消申请已失效");
    // A status not listed above, an empty one included, gets a text that claims no outcome and
    // asks for a refresh.
    return QStringLiteral("取消申请状态待确认，请刷新查看");
}

bool companionCancellationCanFile(const CompanionBooking &booking,
                                  const QList<CompanionCancellationRequest> &requests)
{
    if (booking.viewerRole != QLatin1String("buyer") || !inService(booking))
        return false;
    // One pending request blocks filing, while rejected or expired ones do not. For an empty list
    // none_of is true, so the first request can be filed.
    return std::none_of(requests.cbegin(), requests.cend(), [](const auto &request) {
        return request.status == QLatin1String("pending");
    });
}

// Foreign is decided first: a single request with another booking id replaces the whole list by a
// reload, even when the others match. With an empty list and a booking in service, the buyer gets
// Shown because filing is possible and the provider gets Hidden. One rejected request is enough
// for the provider to get Shown.
CompanionCancellationMode
companionCancellationMode(const CompanionBooking &booking,
                          const QList<CompanionCancellationRequest> &requests)
{
    for (const auto &request : requests) {
        if (request.bookingId != booking.id)
            return CompanionCancellationMode::Foreign;
    }
    if (requests.isEmpty() && !companionCancellationCanFile(booking, requests))
        return CompanionCancellationMode::Hidden;
    return CompanionCancellationMode::Shown;
}

CompanionCancellationSection::CompanionCancellationSection(ProviderContainer &container,
                                                           CompanionBooking booking,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_booking(std::move(booking))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("cancellations-") + m_booking.id);
    m_watcher.useContainer(container);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The reason outlives the section's rebuilds; it is re-parented each time.
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("cancellation-reason"));
    m_reason->setPlaceholderText(QStringLiteral("取消原因"));
    m_reason->setAccessibleName(QStringLiteral("取消原因"));
    m_reason->hide();
    // The first pass comes last in the constructor, since update reads m_booking and rebuild
    // re-parents m_reason.
    m_watcher.updateNow();
}

CompanionCancellationSection::~CompanionCancellationSection() = default;

// Meant for newer values of the same order: the object name built from the id in the constructor
// is not renewed here.
void CompanionCancellationSection::setBooking(const CompanionBooking &booking)
{
    if (booking == m_booking)
        return;
    m_booking = booking;
    m_watcher.updateNow();
}

// Both providers are watched, not just read, so that a command starting or a booking reload ending
// runs update again and the buttons follow.
bool CompanionCancellationSection::busy()
{
    return m_watcher.watch(companionCommandsProvider).isLoading() ||
           m_watcher.watch(companionBookingProvider(m_booking.id)).isLoading();
}

void CompanionCancellationSection::update()
{
    const auto requests = m_watcher.watch(companionCancellationRequestsProvider(m_booking.id));
    const bool isBusy = busy();
    // What to show: an error once loading ended, else the list (also while it
    // reloads), else nothing yet.
    Shown next;
    if (requests.hasError() && !requests.isLoading())
        next.error = requests.error();
    else if (const auto *page = requests.valueOrNull())
        next.requests = page->items;
    else
        next.loading = true;
    // The booking belongs to the snapshot because texts and buttons depend on its role and status.
    // When it leaves IN_SERVICE the section is redrawn even if the list of requests is unchanged.
    next.booking = m_booking;
    // m_deciding stores the choice itself, so a refusal in progress is an engaged optional holding
    // false. Whether a decision is running is told by has_value, never by the stored bool.
    next.deciding = m_deciding.has_value();
    // The same list for the same order keeps its widgets (and the typed reason).
    if (!m_shown || !(*m_shown == next)) {
        m_shown = next;
        rebuild(next.requests ? &*next.requests : nullptr, next.error, next.loading);
    }
    // Busy and submitting states are left out of the snapshot and only switch the buttons here, so
    // a running command does not by itself replace the widgets. This must follow the rebuild,
    // which creates new buttons.
    for (QPushButton *button : std::as_const(m_decisionButtons))
        button->setEnabled(!isBusy && !m_deciding);
    if (m_file)
        m_file->setEnabled(!isBusy && !m_submitting);
}

// `requests` may be null only when `error` is set or `loading` is true, because it is dereferenced
// once those two cases have returned. update fills its snapshot so that one of the three holds.
void CompanionCancellationSection::rebuild(const QList<CompanionCancellationRequest> *requests,
                                           std::exception_ptr error, bool loading)
{
    // The field has to leave m_body before the delete below: a deleted widget takes its children
    // with it, and the typed reason would be lost.
    m_reason->setParent(this);
    m_reason->hide();
    delete m_body;
    m_body = nullptr;
    // These pointers led into the deleted body. update tests m_file and walks m_decisionButtons
    // after each rebuild, so stale entries would reach freed widgets.
    m_file = nullptr;
    m_reasonError = nullptr;
    m_decisionButtons.clear();
    // Reached only when there is neither a list nor a finished error. A reload that still has
    // earlier items keeps them on screen instead.
    if (loading) {
        setShown(false);
        return;
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    QList<QWidget *> children;
    auto addReload = [this, &children](const QString &text) {
        children.append(line(text, m_body, OrvatTextStyles::bodyMedium));
        auto *again = new QPushButton(QStringLiteral("重新加载"), m_body);
        again->setAccessibleName(again->text());
        again->setFlat(true);
        connect(again, &QPushButton::clicked, this, [this] { reload(); });
        children.append(again);
    };
    if (error) {
        addReload(companionErrorText(error));
        column->addWidget(companionPanelOf(children));
        setShown(true);
        return;
    }
    const auto mode = companionCancellationMode(m_booking, *requests);
    if (mode == CompanionCancellationMode::Hidden) {
        setShown(false);
        return;
    }
    if (mode == CompanionCancellationMode::Foreign) {
        addReload(QStringLiteral("取消申请不属于当前订单，请刷新后重试"));
    } else {
        auto *title = line(QStringLiteral("协商取消服务"), m_body, OrvatTextStyles::titleMedium);
        children.append(title);
        const bool provider = m_booking.viewerRole == QLatin1String("provider");
        bool first = true;
        for (const auto &request : *requests) {
            if (!first) {
                auto *divider = new QFrame(m_body);
                divider->setFrameShape(QFrame::HLine);
                divider->setAccessibleName(QStringLiteral("分隔线"));
                children.append(divider);
            }
            first = false;
            children.append(line(QStringLiteral("申请时间 ") + beijingText(request.requestedAt),
                                 m_body, OrvatTextStyles::bodySmall));
            children.append(line(companionCancellationStatusText(request.status, m_booking.status),
                                 m_body, OrvatTextStyles::bodyLarge));
            if (request.status == QLatin1String("accepted")) {
                if (request.serviceStartedAt)
                    children.append(
                        line(QStringLiteral("实际开始 ") + beijingText(request.serviceStartedAt),
                             m_body, OrvatTextStyles::bodyMedium));
                if (request.serviceEndedAt)
                    children.append(
                        line(QStringLiteral("同意结束 ") + beijingText(request.serviceEndedAt),
                             m_body, OrvatTextStyles::bodyMedium));
                if (request.payableMinor)
                    children.append(
                        line(QStringLiteral("实际服务费 ") + companionMoney(*request.payableMinor),
                             m_body, OrvatTextStyles::bodyMedium));
                // The test is for presence, not for the amount: a refund of 0 still gets its line,
                // while an absent one gets none.
                if (request.refundMinor)
                    children.append(line(QStringLiteral("未服务部分退款 ") +
                                             companionMoney(*request.refundMinor),
                                         m_body, OrvatTextStyles::bodyMedium));
                // Only the provider sees the income line; the buyer's view stops at fee and
                // refund.
                if (provider && request.providerIncomeMinor)
                    children.append(line(QStringLiteral("本段服务报酬 ") +
                                             companionMoney(*request.providerIncomeMinor),
                                         m_body, OrvatTextStyles::bodyMedium));
                children.append(line(
                    QStringLiteral("金额以服务端核算结果为准，退款到账进度以订单退款记录为准。"),
                    m_body, OrvatTextStyles::bodySmall));
            }
            if (!request.reason.isEmpty())
                children.append(line(request.reason, m_body, OrvatTextStyles::bodyMedium));
            // The provider's role, the running service and the pending status open this row; each
            // button then also needs the request's own permission. decide checks the same four
            // conditions again.
            if (provider && inService(m_booking) && request.status == QLatin1String("pending")) {
                auto *row = new QWidget(m_body);
                auto *buttons = new QHBoxLayout(row);
                buttons->setContentsMargins(0, 0, 0, 0);
                if (request.can(QStringLiteral("accept"))) {
                    auto *agree = new QPushButton(QStringLiteral("同意取消"), row);
                    agree->setObjectName(QStringLiteral("cancellation-accept"));
                    agree->setAccessibleName(agree->text());
                    agree->setDefault(true);
                    // The request is captured by value, because the list it comes from is a local
                    // of update and ends with that pass.
                    connect(agree, &QPushButton::clicked, this,
                            [this, request] { decide(request, true); });
                    buttons->addWidget(agree);
                    m_decisionButtons.append(agree);
                }
                if (request.can(QStringLiteral("reject"))) {
                    auto *refuse = new QPushButton(QStringLiteral("拒绝取消"), row);
                    refuse->setObjectName(QStringLiteral("cancellation-reject"));
                    refuse->setAccessibleName(refuse->text());
                    connect(refuse, &QPushButton::clicked, this,
                            [this, request] { decide(request, false); });
                    buttons->addWidget(refuse);
                    m_decisionButtons.append(refuse);
                }
                buttons->addStretch(1);
                children.append(row);
            }
        }
        if (companionCancellationCanFile(m_booking, *requests)) {
            children.append(line(QStringLiteral("服务开始后需接单人员同意才能取消。同意前服务继续，"
                                                "费用按实际服务时长核算，未服务部分退款。"),
                                 m_body, OrvatTextStyles::bodySmall));
            auto *label = line(QStringLiteral("取消原因"), m_body, OrvatTextStyles::bodyMedium);
            label->setBuddy(m_reason);
            children.append(label);
            // Undoes the hide at the top of rebuild. A widget hidden explicitly stays hidden when
            // its parent is shown, so showing the section alone would not bring it back.
            m_reason->show();
            children.append(m_reason);
            m_reasonError = line(QString(), m_body, OrvatTextStyles::bodySmall);
            QPalette palette = m_reasonError->palette();
            palette.setColor(QPalette::WindowText, OrvatColors::error);
            m_reasonError->setPalette(palette);
            // Each rebuild starts with a fresh hidden label, which also drops an earlier complaint
            // about an empty reason.
            m_reasonError->hide();
            children.append(m_reasonError);
            m_file = new QPushButton(QStringLiteral("向人员申请取消"), m_body);
            m_file->setObjectName(QStringLiteral("cancellation-file"));
            m_file->setAccessibleName(m_file->text());
            // Here `request` is the member function; inside the loop above the same name is the
            // list item.
            connect(m_file, &QPushButton::clicked, this, [this] { request(); });
            children.append(m_file);
        }
    }
    column->addWidget(companionPanelOf(children));
    setShown(true);
}

void CompanionCancellationSection::setShown(bool shown)
{
    // Recorded even when show is held back below, so hasContent is right for a section that has no
    // parent yet.
    m_hasContent = shown;
    // Never shown before it has a parent: it would open as a window of its own.
    if (!shown)
        hide();
    else if (parentWidget())
        show();
}

// Filing or deciding can change the order as well as its requests, so both are read again. The new
// booking, with the version that the next filing sends, enters m_booking through setBooking and
// not from here.
void CompanionCancellationSection::reload()
{
    m_container.invalidate(companionBookingProvider(m_booking.id));
    m_container.invalidate(companionCancellationRequestsProvider(m_booking.id));
}

void CompanionCancellationSection::request()
{
    if (m_submitting || companionRunnerBusy(m_container))
        return;
    // A reason made only of spaces counts as empty; nothing is sent and the message appears under
    // the field.
    if (m_reason->text().trimmed().isEmpty()) {
        if (m_reasonError) {
            m_reasonError->setText(QStringLiteral("请填写取消原因"));
            m_reasonError->setAccessibleName(m_reasonError->text());
            m_reasonError->show();
        }
        return;
    }
    if (m_reasonError)
        m_reasonError->hide();
    spawn(runRequest(this), kTag);
}

// A QCoro task runs at once up to its first suspension, so `self` is still the calling section
// until the co_await and needs a test only after it.
QCoro::Task<> CompanionCancellationSection::runRequest(QPointer<CompanionCancellationSection> self)
{
    // The conditions are checked against the provider's present state and not against what is
    // drawn. A list that is loading, failed or already holds a pending request ends the filing
    // without a message.
    const auto requests =
        self->m_container.read(companionCancellationRequestsProvider(self->m_booking.id));
    if (self->m_booking.viewerRole != QLatin1String("buyer") || !inService(self->m_booking))
        co_return;
    if (requests.isLoading() || requests.hasError() || !requests.hasValue() ||
        !companionCancellationCanFile(self->m_booking, requests.value().items))
        co_return;
    // Set before the first co_await, so a second click already finds it and returns from
    // request().
    self->m_submitting = true;
    self->update();
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = self->m_booking.version;
    body["reason"] = self->m_reason->text().trimmed().toStdString();
    // Taken out of the section before waiting, so that the send does not depend on members that
    // may be destroyed meanwhile.
    ProviderContainer *container = &self->m_container;
    const QString bookingId = self->m_booking.id;
    const auto filed = co_await sendCompanionCancellationRequest(container, bookingId, body);
    if (!self)
        co_return;
    if (filed) {
        self->m_submitting = false;
        // The text is cleared only after success; a failed send leaves it in the field for another
        // try.
        self->m_reason->clear();
        self->reload();
        self->update();
        co_return;
    }
    // A request the service may have received shows up on the re-read; the
    // runner keeps the key, so filing the same reason again resends it.
    if (companionCommandOutcomeUnknown(companionRunnerError(*container)))
        self->reload();
    self->m_submitting = false;
    self->update();
}

void CompanionCancellationSection::decide(const CompanionCancellationRequest &request, bool accept)
{
    if (m_deciding || companionRunnerBusy(m_container))
        return;
    const QString action = accept ? QStringLiteral("accept") : QStringLiteral("reject");
    // decide is public, so it does not rely on the buttons having been offered and tests the
    // conditions itself.
    if (!request.can(action) || m_booking.viewerRole != QLatin1String("provider") ||
        !inService(m_booking) || request.status != QLatin1String("pending"))
        return;
    spawn(runDecision(this, request, accept), kTag);
}

// The request is taken by value because the coroutine outlives the click handler that held it: the
// first update below rebuilds the section and deletes the clicked button.
QCoro::Task<> CompanionCancellationSection::runDecision(QPointer<CompanionCancellationSection> self,
                                                        CompanionCancellationRequest request,
                                                        bool accept)
{
    ProviderContainer *container = &self->m_container;
    // Remembered across the dialog. If the session identity differs when the dialog closes, the
    // decision is dropped, so an answer given in one session is not sent in another.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    // Set before the dialog opens, so the buttons are disabled and decide turns further calls away
    // while it is up.
    self->m_deciding = accept;
    self->update();
    const bool confirmed = co_await confirmDecision(QPointer<QWidget>(self.data()), accept);
    if (!self)
        co_return;
    // While the section lives, each exit after the dialog has to pass through here; otherwise
    // m_deciding stays set and the decision buttons stay disabled.
    const auto finish = [&self] {
        self->m_deciding.reset();
        self->update();
    };
    if (!confirmed || container->read(sessionIdentityProvider) != identity) {
        finish();
        co_return;
    }
    // The request may have moved while the dialog was open: decide only on
    // the same version, still pending and still allowing the decision.
    const auto fresh = container->read(companionCancellationRequestsProvider(self->m_booking.id));
    const QString action = accept ? QStringLiteral("accept") : QStringLiteral("reject");
    // Stays null if the list is loading, has failed or no longer holds the request, and the
    // decision is then dropped. When set, it points into `fresh`, which lives as long as the
    // coroutine.
    const CompanionCancellationRequest *current = nullptr;
    if (!fresh.isLoading() && fresh.hasValue() && !fresh.hasError()) {
        for (const auto &candidate : fresh.value().items) {
            if (candidate.id == request.id)
                current = &candidate;
        }
    }
    // If the dialog was opened on version 3 and the list now holds version 4, nothing is sent and
    // the buttons return for a new decision on the current state.
    if (!current || current->version != request.version ||
        current->status != QLatin1String("pending") || !current->can(action)) {
        finish();
        co_return;
    }
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = request.version;
    body["decision"] = action.toStdString();
    const auto decided = co_await sendCompanionCancellationDecision(container, request.id, body);
    // Done before the test of `self`, so the booking lists are refreshed even if the section was
    // closed during the send. This uses the container alone, which must therefore outlive the
    // section.
    if (decided) {
        container->invalidate(companionBookingsProvider);
        container->invalidate(companionFilteredBookingsProvider);
    }
    if (!self)
        co_return;
    if (decided)
        self->reload();
    finish();
}

} // namespace orvat
