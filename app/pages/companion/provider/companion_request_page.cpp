/*
 * Shows one open request and lets the service person claim it. Watched provider state drives
 * update(), which hands the booking to the async view and sets the claim button. A press goes
 * through the action guard to runClaim(), which checks the request again, and then to
 * claimBooking(), which sends the command and handles its outcome. The claim can outlast the page,
 * so its coroutines hold the page through a QPointer and test it after waiting. The command runner
 * is shared through the container, so its error is cleared here once it has been dealt with.
 */
#include "companion_request_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_provider_state.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_section_title.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/utils/action_guard.h"
#include "companion_provider_request_card.h"
#include "companion_provider_widgets.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.request_page");
// Widest the column may grow. Its side margins of 16 lie inside this width, so the panels get at
// most 720 - 32 = 688.
constexpr int kMaxWidth = 720;

// Takes its arguments by value: they are copied into the coroutine frame, so the repository and
// the body stay alive until the request has finished.
QCoro::Task<> claimRun(std::shared_ptr<CompanionRepository> repository, QString bookingId,
                       OrderedJson body, QString key)
{
    co_await repository->bookingAction(bookingId, QStringLiteral("claim"), body, key);
}

QCoro::Task<> showRefusal(QPointer<QWidget> context, QString message)
{
    if (!context)
        co_return;
    auto *dialog = new OrvatAlertDialog(QStringLiteral("无法接单"), message);
    dialog->addAction(QStringLiteral("知道了"), true);
    co_await showOrvatDialog(context.data(), dialog);
}

// The tinted notice: a mark, the lead line emphasised, the rest under it.
QWidget *notice(const QString &lead, const QString &rest)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("companion-request-notice"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name, so the labels inside the box do not pick up its
    // background and radius.
    box->setStyleSheet(
        QStringLiteral("#companion-request-notice { background: #E8F2ED; border-radius: 14px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *mark = companionProviderText(QStringLiteral("ⓘ"),
                                       OrvatTextStyles::titleMedium.withColor(OrvatColors::brand));
    // companionProviderText() has named the label after its glyph; this replaces that with a word
    // a screen reader can speak.
    mark->setAccessibleName(QStringLiteral("提示"));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(companionProviderText(lead, OrvatTextStyles::bodyMedium.withWeight(700)));
    // With an empty second text no label is added, so the box does not keep an empty line and its
    // spacing.
    if (!rest.isEmpty())
        texts->addWidget(companionProviderText(rest, OrvatTextStyles::bodySmall));
    row->addLayout(texts, 1);
    box->setAccessibleName(lead + rest);
    return box;
}

} // namespace

CompanionRequestPage::CompanionRequestPage(ProviderContainer &container, QString requestId,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_id(std::move(requestId))
    , m_watcher(this, [this] { update(); })
    // Only a claim still running is refused: a second press after it is a
    // deliberate retry with the same key.
    , m_guard(std::make_unique<ActionGuard>(*container.read(clockProvider),
                                            std::chrono::milliseconds(0)))
{
    setObjectName(QStringLiteral("companion_request_page"));
    m_watcher.useContainer(container);
    m_refresh = companionProviderRefreshButton(QStringLiteral("刷新需求"),
                                               QStringLiteral("companion-request-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this,
            [this] { m_container.invalidate(companionRequestProvider(m_id)); });
    m_view = new CompanionAsync;
    m_view->setObjectName(QStringLiteral("companion-request"));
    m_view->setRetry([this] { m_container.invalidate(companionRequestProvider(m_id)); });

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->addWidget(m_view);
    columnLayout->addStretch(1);
    auto *area = new QScrollArea;
    centreColumnIn(area, column);

    m_claim = new QPushButton(QStringLiteral("当前需求不可接取"));
    m_claim->setObjectName(QStringLiteral("companion-request-claim"));
    styleCompanionButton(m_claim, CompanionButtonLook::Filled);
    connect(m_claim, &QPushButton::clicked, this, &CompanionRequestPage::claim);

    m_scaffold = new CompanionScaffold(QStringLiteral("预约需求"), area, {m_refresh}, m_claim);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Runs the first update() only now, because update() uses m_view and m_claim, which must both
    // exist by then.
    m_watcher.updateNow();
}

// Defined here, where ActionGuard is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CompanionRequestPage::~CompanionRequestPage() = default;

// Runs on each change of the watched providers. Both are read through the watcher rather than the
// container, which is what makes their later changes call this again.
void CompanionRequestPage::update()
{
    const bool busy = m_watcher.watch(companionCommandsProvider).isLoading();
    const AsyncValue<CompanionBooking> value = m_watcher.watch(companionRequestProvider(m_id));
    m_view->setValue(
        value, [this](const CompanionBooking &booking) { return build(booking); },
        CompanionReload::KeepShown);
    const CompanionBooking *booking = value.valueOrNull();
    // Whether the claim is offered comes from the booking's own permitted actions, not from its
    // status. No booking counts as not claimable.
    const bool claimable = booking && booking->can(QStringLiteral("claim"));
    const QString label =
        claimable ? QStringLiteral("抢占预约") : QStringLiteral("当前需求不可接取");
    m_claim->setText(label);
    m_claim->setAccessibleName(label);
    // A booking on hand is not enough: the button also stays off while the request reloads, after
    // a failed load, while a command is in flight and while this page's guard runs. The label
    // depends on claimable alone, so it keeps reading "抢占预约" during a claim although the button is
    // off.
    m_claim->setEnabled(claimable && !value.isLoading() && !value.hasError() && !busy &&
                        !m_guard->isRunning());
}

// Makes a new widget tree from the booking and keeps no pointers into it, so changed data is shown
// by building again instead of by editing labels.
QWidget *CompanionRequestPage::build(const CompanionBooking &booking)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(companionPanelOf({new CompanionProviderTripSummary(booking)}));

    auto *needs = new CompanionPanel;
    needs->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("用户需求")));
    needs->addFullWidthChild(companionProviderText(QStringLiteral("补充需求在预约生效后查看"),
                                                   OrvatTextStyles::bodyMedium));
    // Shown from one child upwards; with 0 children the panel holds only its title and the fixed
    // line.
    if (booking.children > 0)
        needs->addChild(
            new CompanionBadge(QStringLiteral("儿童需监护人同行"), OrvatColors::secondaryText));
    column->addWidget(needs);

    auto *income = new CompanionPanel;
    income->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("预计服务收入")));
    income->addFullWidthChild(companionProviderText(
        companionMoney(booking.providerIncomeMinor),
        OrvatTextStyles::titleLarge.withColor(OrvatColors::brand).withPixelSize(24),
        QStringLiteral("companion-request-income")));
    income->addFullWidthChild(companionProviderText(
        QStringLiteral("实际结算以已完成的服务与售后处理结果为准。"), OrvatTextStyles::bodySmall));
    column->addWidget(income);

    auto *rules = new CompanionPanel;
    rules->addFullWidthChild(new CompanionSectionTitle(QStringLiteral("服务说明")));
    rules->addFullWidthChild(companionProviderText(
        QStringLiteral("请确认时段可用及服务要求，抢占后将进入用户确认流程。"),
        OrvatTextStyles::bodyMedium));
    if (!booking.rules.isEmpty())
        rules->addFullWidthChild(companionProviderText(booking.rules, OrvatTextStyles::bodySmall,
                                                       QStringLiteral("companion-request-rules")));
    column->addWidget(rules);

    column->addWidget(
        notice(QStringLiteral("抢占后等待用户确认，用户支付后预约生效。"),
               QStringLiteral("请确保可以按时提供服务。付款前不展示用户的姓名和电话。")));
    return content;
}

void CompanionRequestPage::claim()
{
    // std::bind on a static coroutine copies the QPointer into the coroutine's own frame. A
    // capturing lambda written as a coroutine would read its captures from the lambda object,
    // which may be gone after the first suspension.
    spawn(m_guard->run(std::bind(runClaim, QPointer<CompanionRequestPage>(this))), kTag);
}

QCoro::Task<> CompanionRequestPage::runClaim(QPointer<CompanionRequestPage> self)
{
    if (!self)
        co_return;
    // Reads the request again instead of relying on the button: claim() is public, and the state
    // may have changed since the button was last set. Without a settled booking that permits the
    // claim, nothing is sent.
    const AsyncValue<CompanionBooking> value =
        self->m_container.read(companionRequestProvider(self->m_id));
    const CompanionBooking *booking = value.valueOrNull();
    if (!booking || value.isLoading() || value.hasError() || !booking->can(QStringLiteral("claim")))
        co_return;
    co_await claimBooking(self, *booking);
}

// Must be entered with a live page, since self is used before the first wait. The booking is a
// copy, so its id and version stay fixed even if the provider reloads while the claim runs.
QCoro::Task<> CompanionRequestPage::claimBooking(QPointer<CompanionRequestPage> self,
                                                 CompanionBooking booking)
{
    // Taken before the wait, because the page that holds the reference may be destroyed by the
    // time the command returns.
    ProviderContainer *container = &self->m_container;
    CompanionCommands &runner = container->read(companionCommandsProvider.notifier());
    // Keeps the runner that sends the claim alive, so it is known again after.
    const NotifierLifetime sender = runner.lifetime();
    CompanionCommands *sentBy = &runner;
    self->m_claim->setEnabled(false);
    OrderedJson body = OrderedJson::object();
    // Sends the version that was read with the booking, which ties the claim to that state of the
    // request.
    body["expected_version"] = booking.version;
    std::function<QCoro::Task<>(QString)> run =
        std::bind(claimRun, container->read(companionRepositoryProvider), booking.id, body,
                  std::placeholders::_1);
    // The command's name carries the booking id, so booking "42" gives "claim-42" and claims on
    // different bookings have different names. The key that reaches claimRun() is supplied by
    // execute() through the placeholder.
    auto pending = runner.execute(QStringLiteral("claim-") + booking.id, body, std::move(run));
    const auto done = co_await std::move(pending);

    if (!self) {
        // With the page gone there is nowhere to show a refusal, so the error is cleared from the
        // runner, provided the runner still exists.
        if (sender)
            sentBy->dismissError();
        co_return;
    }
    // Looks the runner up again: if the provider now holds another one, its state says nothing
    // about this claim and must be neither read nor cleared.
    CompanionCommands &current = container->read(companionCommandsProvider.notifier());
    if (&current != sentBy || !sender)
        co_return;
    if (self->m_id != booking.id) {
        current.dismissError();
        co_return;
    }
    // Done before the outcome is tested, so a refused claim also reloads the request, the order
    // list and the dashboard.
    container->invalidate(companionRequestProvider(booking.id));
    container->invalidate(companionProviderOrdersProvider);
    container->invalidate(companionProviderDashboardProvider);
    if (done) {
        if (Router *router = Router::of(self.data()))
            router->replace(AppRoutes::companionClaimProgressPath(booking.id));
        co_return;
    }
    const std::exception_ptr error = current.state().error();
    if (!error)
        co_return; // another command was running: nothing was sent
    // The text is made and the shared error cleared before the dialog is awaited, so the error
    // does not stay in the runner for as long as the dialog is open.
    const QString message = companionErrorText(error);
    current.dismissError();
    co_await showRefusal(self.data(), message);
    if (self)
        self->update();
}

} // namespace orvat
