/*
 * Shows one trip change in two nested steps and carries out the viewer's decision on it. The
 * change is loaded first; once it is shown it brings a second view for the booking, and the body
 * is built from both. The pair is kept as m_shownChange and m_shownBooking, so a tap acts on what
 * the viewer was looking at. Extra cost goes to the payment flow, and other decisions ask for
 * confirmation and then run as a command. Afterwards the providers are invalidated, so the page
 * reads the current state again instead of patching its own copy.
 */
#include "companion_change_detail_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion_order/companion_booking_actions.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"
#include "app/models/companion/companion_labels.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.change.page");
constexpr int kMaxWidth = 720;

// The status panel's round mark: its glyph and colour follow the status.
class StatusMark : public QWidget
{
public:
    // The branches group statuses as the texts in companion_change_detail.cpp do: committed, still
    // open, ended without effect. Anything else gets the warning glyph, so a new status is not
    // mistaken for a known one.
    explicit StatusMark(const QString &status)
    {
        if (status == QLatin1String("committed")) {
            m_glyph = OrvatStatusGlyph::Check;
            m_color = OrvatColors::brand;
        } else if (status == QLatin1String("pending") || status == QLatin1String("ready")) {
            m_glyph = OrvatStatusGlyph::Exclamation;
            m_color = QColor(0xC2, 0x6D, 0x0A);
        } else if (status == QLatin1String("rejected") || status == QLatin1String("expired") ||
                   status == QLatin1String("cancelled")) {
            m_glyph = OrvatStatusGlyph::Cross;
            m_color = OrvatColors::secondaryText;
        } else {
            m_glyph = OrvatStatusGlyph::Warning;
            m_color = OrvatColors::secondaryText;
        }
        setFixedSize(40, 40);
        // Mouse events pass through the mark to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(m_color, 0.12));
        // The circle fills the 40 by 40 widget. Taking 10 off each side leaves the glyph a centred
        // 20 by 20 square.
        painter.drawEllipse(QRectF(rect()));
        paintOrvatStatusGlyph(painter, m_glyph, QRectF(rect()).adjusted(10, 10, -10, -10), m_color,
                              2.2);
    }

private:
    OrvatStatusGlyph m_glyph = OrvatStatusGlyph::Info;
    QColor m_color;
};

// False says only that no consent is recorded, so it reads as waiting even on a change that has
// been rejected or has expired.
QString agreed(bool accepted)
{
    return accepted ? QStringLiteral("已同意") : QStringLiteral("待确认");
}

QString confirmTitle(CompanionChangeAction action)
{
    switch (action) {
    case CompanionChangeAction::Reject:
        return QStringLiteral("拒绝本次变更？");
    case CompanionChangeAction::Accept:
        return QStringLiteral("同意本次变更？");
    // Confirm and Pay share the last title, but act() sends Pay to the payment flow, so on that
    // route only a Confirm without extra cost is asked about here.
    case CompanionChangeAction::Confirm:
    case CompanionChangeAction::Pay:
        break;
    }
    return QStringLiteral("确认变更生效？");
}

QCoro::Task<std::any> askDecision(QPointer<QWidget> context, CompanionChangeAction action)
{
    // The page may be gone before the dialog opens. An empty any then counts as no answer in
    // runDecision.
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(confirmTitle(action),
                                        QStringLiteral("请核对本次时间、服务时长与费用。"));
    // The answers are bools because runDecision reads them with any_cast<bool>, which gives null
    // for another type.
    dialog->addAction(QStringLiteral("返回"), false);
    dialog->addAction(QStringLiteral("确认"), true);
    co_return co_await showOrvatDialog(context.data(), dialog);
}

// A plain function bound to its values: a capturing lambda next to a
// co_await is what GCC 12 miscompiles.
QCoro::Task<> commandRun(std::shared_ptr<CompanionRepository> repository, CompanionPath path,
                         OrderedJson body, QString key)
{
    // The parameters are taken by value, so the coroutine frame owns them, and keeps the
    // repository alive, until the command has finished.
    co_await repository->command(path, body, key);
}

} // namespace

// The views have to exist before the closing updateNow(), because update() uses m_changeView
// without a null check. The refresh button is likewise made before the scaffold that takes it.
CompanionChangeDetailPage::CompanionChangeDetailPage(ProviderContainer &container,
                                                     QString bookingId, QString changeId,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_bookingId(std::move(bookingId))
    , m_changeId(std::move(changeId))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion-change-page"));
    m_watcher.useContainer(container);

    m_changeView = new CompanionAsync;
    m_changeView->setObjectName(QStringLiteral("companion-change-view"));
    // Retry here concerns the change alone; the booking view gets its own retry in buildChange().
    m_changeView->setRetry(
        [this] { m_container.invalidate(companionChangeDetailProvider(m_changeId)); });

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->addWidget(m_changeView);
    columnLayout->addStretch(1);
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("companion-change-scroll"));
    centreColumnIn(area, column);

    m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新变更"));
    m_refresh->setObjectName(QStringLiteral("companion-change-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this, [this] { reload(); });

    m_scaffold = new CompanionScaffold(QStringLiteral("行程变更详情"), area, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    m_watcher.updateNow();
}

CompanionChangeDetailPage::~CompanionChangeDetailPage() = default;

CompanionAsync *CompanionChangeDetailPage::bookingView() const
{
    // The cast holds because buildChange() is the one place that sets m_bookingView, and it stores
    // a CompanionAsync. After that view is destroyed the QPointer is null, and so is the result.
    return static_cast<CompanionAsync *>(m_bookingView.data());
}

QPushButton *CompanionChangeDetailPage::button(CompanionChangeAction action) const
{
    // QHash::value gives a default QPointer for an action without an entry, so a button that was
    // never built and one already destroyed both come back as null.
    return m_buttons.value(action);
}

// Runs as the watcher's callback. The change goes first, since its builder creates the booking
// view that the second half fills.
void CompanionChangeDetailPage::update()
{
    const AsyncValue<CompanionChange> change =
        m_watcher.watch(companionChangeDetailProvider(m_changeId));
    m_changeView->setValue(
        change, [this](const CompanionChange &shown) { return buildChange(shown); },
        CompanionReload::KeepShown);
    // The booking is watched only while a change is on show. A set m_bookingView also means that
    // m_shownChange holds a value, as buildChange() sets both, so the dereference in the builder
    // below is valid.
    if (m_changeView->showing() == CompanionAsyncView::Showing::Data && m_bookingView) {
        const AsyncValue<CompanionBooking> booking =
            m_watcher.watch(companionBookingProvider(m_bookingId));
        bookingView()->setValue(
            booking,
            [this](const CompanionBooking &shown) { return buildBody(*m_shownChange, shown); },
            CompanionReload::KeepShown);
    }
    // Runs on each update, so a command that starts or ends also reaches buttons that were built
    // earlier.
    updateBusy();
}

void CompanionChangeDetailPage::updateBusy()
{
    const bool busy = m_watcher.watch(companionCommandsProvider).isLoading();
    // The buttons belong to the body and can be destroyed before the map is cleared, hence the
    // null check. as_const keeps the loop from detaching the shared container.
    for (const QPointer<QPushButton> &button : std::as_const(m_buttons))
        if (button)
            button->setEnabled(!busy);
}

// Prepares only a holder with an empty booking view; update() then gives that view its value. The
// change is stored here because buildBody() later needs it next to the booking.
QWidget *CompanionChangeDetailPage::buildChange(const CompanionChange &change)
{
    // A new change gets a new booking view, so the body is built from both.
    m_shownChange = change;
    // Until a body is built for the new change, act() finds no booking and returns. This keeps the
    // new change from being paired with the booking of the previous body.
    m_shownBooking.reset();
    m_buttons.clear();
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new CompanionAsync;
    view->setObjectName(QStringLiteral("companion-change-booking-view"));
    view->setRetry([this] { m_container.invalidate(companionBookingProvider(m_bookingId)); });
    layout->addWidget(view);
    // Set last, once the view sits in the holder's layout; update() takes this pointer as the sign
    // that there is a view to fill.
    m_bookingView = view;
    return holder;
}

// Builds the whole panel column from one change and one booking, and fills m_buttons anew. A
// refusal ends it early with a single panel.
QWidget *CompanionChangeDetailPage::buildBody(const CompanionChange &change,
                                              const CompanionBooking &booking)
{
    // Stored even when the body turns out to be a refusal, which is why act() checks the refusal
    // again instead of relying on the booking being set.
    m_shownBooking = booking;
    m_buttons.clear();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("companion-change-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Has to precede the other panels, so that no detail of a change outside this route or role is
    // put on the page.
    if (const auto refusal = companionChangeRefusal(change, booking, m_bookingId, m_changeId)) {
        QLabel *text = orvatSelectableText(*refusal, OrvatTextStyles::bodyMedium);
        text->setObjectName(QStringLiteral("companion-change-refusal"));
        column->addWidget(companionPanelOf({text}));
        return body;
    }
    // Past the refusal the role is either buyer or provider, so "not buyer" means the service
    // person from here on.
    const bool buyer = booking.viewerRole == QLatin1String("buyer");
    const bool scheduled = booking.workflow == kCompanionScheduledWorkflow;

    // Status.
    auto *statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(12);
    statusLayout->addWidget(new StatusMark(change.status), 0, Qt::AlignTop);
    auto *statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(4);
    QLabel *status =
        orvatSelectableText(companionChangeStatus(change.status), OrvatTextStyles::titleMedium);
    status->setObjectName(QStringLiteral("companion-change-status"));
    statusTexts->addWidget(status);
    statusTexts->addWidget(
        orvatSelectableText(companionChangeExplanation(change), OrvatTextStyles::bodySmall));
    // Another workflow keeps the record readable. The note explains why no buttons follow, since
    // companionChangeButtons() returns an empty list for it.
    if (!scheduled) {
        QLabel *note = orvatSelectableText(
            QStringLiteral("当前版本暂不支持此类订单的变更操作，仅可查看已有记录。"),
            OrvatTextStyles::bodySmall);
        note->setObjectName(QStringLiteral("companion-change-workflow-note"));
        statusTexts->addWidget(note);
    }
    statusLayout->addLayout(statusTexts, 1);
    column->addWidget(companionPanelOf({statusRow}));

    // The new arrangement.
    QList<QWidget *> plan{
        new CompanionSectionTitle(QStringLiteral("本次变更安排")),
        orvatSelectableText(booking.productTitle, OrvatTextStyles::bodyLarge),
        orvatSelectableText(QStringLiteral("开始时间 ") + companionTime(change.startAt),
                            OrvatTextStyles::bodyMedium),
        orvatSelectableText(QStringLiteral("结束时间 ") + companionTime(change.endAt),
                            OrvatTextStyles::bodyMedium),
        orvatSelectableText(QStringLiteral("服务时长 %1分钟").arg(change.durationMinutes),
                            OrvatTextStyles::bodyMedium)};
    if (!change.reason.isEmpty())
        plan.append(orvatSelectableText(QStringLiteral("变更原因：") + change.reason,
                                        OrvatTextStyles::bodyMedium));
    // The expiry is optional, and without one the line is left out.
    if (change.expiresAt)
        plan.append(orvatSelectableText(QStringLiteral("有效至 ") + companionTime(change.expiresAt),
                                        OrvatTextStyles::bodySmall));
    column->addWidget(companionPanelOf(plan));

    // The money.
    QList<QWidget *> cost{new CompanionSectionTitle(QStringLiteral("费用变化"))};
    // Each side sees its own figure: the buyer the price difference, the service person the change
    // in pay. If the latter is missing, the panel holds just its title.
    if (buyer) {
        QLabel *line = orvatSelectableText(companionChangeCostLabel(change, booking),
                                           OrvatTextStyles::titleMedium);
        line->setObjectName(QStringLiteral("companion-change-cost"));
        cost.append(line);
        // Only for a reduction that is still open: with -2000 and ready the refund note appears,
        // with -2000 and committed it does not, as the explanation already covers that state.
        if (change.differenceMinor < 0 &&
            (change.status == QLatin1String("pending") || change.status == QLatin1String("ready")))
            cost.append(orvatSelectableText(
                QStringLiteral("双方同意并确认生效后才安排原路退差，到账结果以退"
                               "款记录为准。"),
                OrvatTextStyles::bodySmall));
    } else if (const auto delta = companionChangeProviderDelta(change)) {
        QLabel *line = orvatSelectableText(*delta, OrvatTextStyles::titleMedium);
        line->setObjectName(QStringLiteral("companion-change-provider-delta"));
        cost.append(line);
    }
    column->addWidget(companionPanelOf(cost));

    // Who agreed.
    QList<QWidget *> parties{
        new CompanionSectionTitle(QStringLiteral("双方确认")),
        orvatSelectableText(QStringLiteral("购买人：") + agreed(change.buyerAccepted),
                            OrvatTextStyles::bodyMedium),
        orvatSelectableText(QStringLiteral("服务人员：") + agreed(change.providerAccepted),
                            OrvatTextStyles::bodyMedium)};
    if (change.createdAt)
        parties.append(
            orvatSelectableText(QStringLiteral("申请时间 ") + companionTime(change.createdAt),
                                OrvatTextStyles::bodySmall));
    parties.append(
        orvatSelectableText(QStringLiteral("变更编号 ") + change.id, OrvatTextStyles::bodySmall));
    column->addWidget(companionPanelOf(parties));

    // The decisions.
    const QList<CompanionChangeAction> actions = companionChangeButtons(change, booking);
    if (!actions.isEmpty()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("companion-change-actions"));
        auto *buttons = new QHBoxLayout(row);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(12);
        for (CompanionChangeAction action : actions) {
            auto *button = new QPushButton(companionChangeActionLabel(action));
            // The name ends in the action's name, for example companion-change-accept.
            button->setObjectName(QStringLiteral("companion-change-") +
                                  companionChangeActionName(action));
            button->setAccessibleName(button->text());
            styleCompanionButton(button, CompanionButtonLook::Filled);
            // The action is captured by value because the loop variable is gone when the click
            // comes. With the page as context object, the connection ends with the page.
            connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
            buttons->addWidget(button, 1);
            m_buttons.insert(action, button);
        }
        column->addWidget(row);
    }
    // New buttons start out enabled, so a command already running has to be applied to them before
    // the body is handed over.
    updateBusy();
    return body;
}

// Shared by the refresh button and F5. Both providers are invalidated because the body depends on
// the two together.
void CompanionChangeDetailPage::reload()
{
    m_container.invalidate(companionChangeDetailProvider(m_changeId));
    m_container.invalidate(companionBookingProvider(m_bookingId));
}

void CompanionChangeDetailPage::act(CompanionChangeAction action)
{
    // Without both records there is nothing on show to act on, and while a command is loading a
    // second one is not started. read() is enough here, since updateBusy() already watches the
    // same provider.
    if (!m_shownChange || !m_shownBooking ||
        m_container.read(companionCommandsProvider).isLoading())
        return;
    const CompanionChange change = *m_shownChange;
    // Only what the page offers: a hidden button does nothing by another way.
    if (!companionChangeButtons(change, *m_shownBooking).contains(action) ||
        companionChangeRefusal(change, *m_shownBooking, m_bookingId, m_changeId))
        return;
    // Pay always takes this route. Confirm takes it with a difference of 5000 but goes on to
    // runDecision() with 0 or -5000.
    if (companionChangeActionPays(action, change)) {
        // A change with extra cost takes effect through its payment.
        payCompanionBooking(this, m_container, *m_shownBooking, change.id);
        return;
    }
    // The task can outlive the page, so it receives a guarded pointer and its own copy of the
    // change.
    spawn(runDecision(this, change, action), kTag);
}

// Asks, checks that the answer still applies, sends the command and then has the data read again.
// The page may vanish during either wait, so self is tested after each one.
QCoro::Task<> CompanionChangeDetailPage::runDecision(QPointer<CompanionChangeDetailPage> self,
                                                     CompanionChange change,
                                                     CompanionChangeAction action)
{
    // Taken from the page before the first wait, along with the booking id, so the later steps do
    // not have to reach through self.
    ProviderContainer *container = &self->m_container;
    // Remembered so that an answer given after the session has changed to another identity is
    // dropped.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const QString bookingId = self->m_bookingId;
    const QPointer<QWidget> context(self.data());
    const std::optional<std::any> answer = co_await GuardedNavigation::runGuardedModal(
        context, std::bind(askDecision, context, action));
    // Null covers three cases: no answer, an empty any, and a value that is not a bool. Otherwise
    // the pointer refers into answer, which lives as long as this coroutine.
    const bool *confirmed = answer && answer->has_value() ? std::any_cast<bool>(&*answer) : nullptr;
    // The order matters: self is tested first, so the container is not read once the page is gone,
    // and the pointer is tested before it is dereferenced.
    if (!self || !confirmed || !*confirmed || container->read(sessionIdentityProvider) != identity)
        co_return;

    const QString name = companionChangeActionName(action);
    OrderedJson body = OrderedJson::object();
    // Sends the version of the change the viewer was shown, not one read again after the dialog.
    body["expected_version"] = change.version;
    // Confirm has a path of its own and needs no decision field. Accept on version 3 sends
    // expected_version 3 and decision "accept" to /decisions; Confirm sends only the version to
    // /confirm.
    if (action != CompanionChangeAction::Confirm)
        body["decision"] = name.toStdString();
    CompanionPath path("/changes");
    path.id(change.id).then(action == CompanionChangeAction::Confirm
                                ? QStringLiteral("/confirm")
                                : QStringLiteral("/decisions"));
    // bind copies the repository, path and body into the function, leaving the key as the one
    // argument to be supplied when it is called.
    std::function<QCoro::Task<>(QString)> run =
        std::bind(commandRun, container->read(companionRepositoryProvider), path, body,
                  std::placeholders::_1);
    // The name holds both change and action: accepting change 7 gives change-7-accept, which is
    // distinct from change-7-reject.
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(QStringLiteral("change-") + change.id + QLatin1Char('-') + name,
                                body, std::move(run));
    co_await std::move(pending);
    if (!self)
        co_return;
    // Whatever the outcome: a refused or lost decision shows what stands now.
    container->invalidate(companionChangeDetailProvider(change.id));
    // The booking's list of changes and the booking itself come from separate providers, so each
    // has to be invalidated for other users of that data to see the outcome.
    container->invalidate(companionChangesProvider(bookingId));
    container->invalidate(companionBookingProvider(bookingId));
}

void CompanionChangeDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        event->accept();
        return;
    }
    // Other keys go to the base class, which leaves unhandled ones to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace orvat
