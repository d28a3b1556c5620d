/*
 * Shows a service person how far a claimed booking has come, from the hold through the user's
 * payment to a booking in force, and lets them give the claim up. m_watcher calls update(), which
 * passes the booking to m_view, and build() makes the content for it from the status. The refresh
 * and retry actions only invalidate the booking's provider, and the watcher brings the new value
 * in. Withdrawing runs as a coroutine: it asks first, sends the command, then invalidates what the
 * claim appeared in.
 */
#include "companion_claim_progress_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_provider_month.h"
#include "app/api/companion/companion_provider_state.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_step_strip.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/companion/companion_display.h"
#include "companion_provider_request_card.h"
#include "companion_provider_widgets.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.claim_progress");
constexpr int kMaxWidth = 720;

// This test and the two after it compare with different statuses, so at most one of them is true.
// A booking that passes none gets the clock badge, its plain status label and step 0.
bool held(const CompanionBooking &b)
{
    return b.status == QLatin1String("CANDIDATE_HELD");
}

bool awaiting(const CompanionBooking &b)
{
    return b.status == QLatin1String("AWAITING_PAYMENT");
}

// A completed booking counts as in force too, so its step strip stays at the last step.
bool inForce(const CompanionBooking &b)
{
    static const QStringList statuses{QStringLiteral("BOOKED"), QStringLiteral("IN_SERVICE"),
                                      QStringLiteral("AWAITING_COMPLETION"),
                                      QStringLiteral("COMPLETED")};
    return statuses.contains(b.status);
}

// The round badge: a check while the claim stands, a clock otherwise.
class ProgressBadge : public QWidget
{
public:
    explicit ProgressBadge(bool standing)
        : m_standing(standing)
    {
        setFixedSize(64, 64);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_standing ? OrvatColors::brand : OrvatColors::secondaryText;
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(color, 0.14));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The numbers are points in the fixed 64 by 64 box. The clock's circle runs from 18 to 46,
        // so its centre is (32, 32), where the two hands meet.
        if (m_standing) {
            QPainterPath check;
            check.moveTo(20, 33);
            check.lineTo(28, 41);
            check.lineTo(44, 24);
            painter.drawPath(check);
        } else {
            painter.drawEllipse(QRectF(18, 18, 28, 28));
            painter.drawLine(QPointF(32, 24), QPointF(32, 32));
            painter.drawLine(QPointF(32, 32), QPointF(38, 36));
        }
    }

private:
    bool m_standing;
};

// A plain function with value parameters, because a coroutine copies those into its own frame. The
// captures of a lambda would stay in the closure and be lost with it if that went away during the
// wait.
QCoro::Task<> withdrawRun(std::shared_ptr<CompanionRepository> repository, QString bookingId,
                          OrderedJson body, QString key)
{
    co_await repository->bookingAction(bookingId, QStringLiteral("withdraw-claim"), body, key);
}

// Gives an empty std::any when the page is gone before the dialog can be made; runWithdraw() takes
// that as no answer.
QCoro::Task<std::any> askWithdraw(QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("放弃本次抢占？"),
        QStringLiteral("放弃后将释放此时段占位，用户可重新匹配其他服务人员。"));
    dialog->addAction(QStringLiteral("继续等待"), false);
    dialog->addAction(QStringLiteral("确认放弃"), true);
    co_return co_await showOrvatDialog(context.data(), dialog);
}

QPushButton *button(const QString &text, const QString &name, CompanionButtonLook look)
{
    auto *result = new QPushButton(text);
    result->setObjectName(name);
    result->setAccessibleName(text);
    styleCompanionButton(result, look);
    return result;
}

} // namespace

CompanionClaimProgressPage::CompanionClaimProgressPage(ProviderContainer &container,
                                                       QString bookingId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_id(std::move(bookingId))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion_claim_progress_page"));
    // The watcher needs its container before the first updateNow() below. The page keeps only a
    // reference to the container, which therefore has to outlive it.
    m_watcher.useContainer(container);
    m_refresh = companionProviderRefreshButton(QStringLiteral("刷新进度"),
                                               QStringLiteral("companion-progress-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this,
            [this] { m_container.invalidate(companionBookingProvider(m_id)); });
    m_view = new CompanionAsync;
    m_view->setObjectName(QStringLiteral("companion-progress"));
    m_view->setRetry([this] { m_container.invalidate(companionBookingProvider(m_id)); });

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->addWidget(m_view);
    columnLayout->addStretch(1);
    auto *area = new QScrollArea;
    centreColumnIn(area, column);

    m_scaffold = new CompanionScaffold(QStringLiteral("预约进度"), area, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // This comes last because update() writes to m_view, which must exist by then.
    m_watcher.updateNow();
}

CompanionClaimProgressPage::~CompanionClaimProgressPage() = default;

// The order of the tests does not matter, as they exclude each other; any other status falls
// through to the booking's own label.
QString CompanionClaimProgressPage::headline(const CompanionBooking &booking)
{
    if (held(booking))
        return QStringLiteral("已抢占，等待用户确认");
    if (awaiting(booking))
        return QStringLiteral("用户已确认，等待支付");
    if (inForce(booking))
        return QStringLiteral("预约已生效");
    return booking.statusLabel();
}

QString CompanionClaimProgressPage::subline(const CompanionBooking &booking)
{
    if (held(booking) || awaiting(booking))
        return QStringLiteral("当前尚未形成已付款预约");
    if (inForce(booking))
        return QStringLiteral("请查看订单，按约定时间提供服务");
    return QStringLiteral("请以最新订单状态为准");
}

// The result is an index into the three labels build() gives the strip: AWAITING_PAYMENT gives 1,
// "确认并支付", and IN_SERVICE gives 2, "预约生效". A held claim and any unlisted status give 0.
int CompanionClaimProgressPage::step(const CompanionBooking &booking)
{
    if (inForce(booking))
        return 2;
    return awaiting(booking) ? 1 : 0;
}

void CompanionClaimProgressPage::update()
{
    // Watching the runner makes this method run again when a command starts or ends, which is what
    // switches the withdraw button off and on.
    const bool busy = m_watcher.watch(companionCommandsProvider).isLoading();
    m_view->setValue(
        m_watcher.watch(companionBookingProvider(m_id)),
        [this](const CompanionBooking &booking) { return build(booking); },
        CompanionReload::KeepShown);
    // This has to follow setValue(): build() may have just replaced the button or, for a booking
    // that cannot be withdrawn, set the pointer to null.
    if (m_withdraw)
        m_withdraw->setEnabled(!busy);
}

// Each call makes a whole new content widget. m_steps, m_order, m_workbench and m_withdraw refer
// to the content built last, so the buttons that depend on the status are set to null before it is
// decided whether they are needed.
QWidget *CompanionClaimProgressPage::build(const CompanionBooking &booking)
{
    const bool active = held(booking) || awaiting(booking);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(new ProgressBadge(active || inForce(booking)), 0, Qt::AlignHCenter);
    auto *title = companionProviderText(headline(booking), OrvatTextStyles::titleLarge,
                                        QStringLiteral("companion-progress-headline"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *sub = companionProviderText(subline(booking), OrvatTextStyles::bodyMedium,
                                      QStringLiteral("companion-progress-subline"));
    sub->setAlignment(Qt::AlignHCenter);
    column->addWidget(sub);

    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(new CompanionProviderTripSummary(booking));
    m_steps = new CompanionStepStrip(
        {QStringLiteral("抢占成功"), QStringLiteral("确认并支付"), QStringLiteral("预约生效")},
        step(booking));
    panel->addFullWidthChild(m_steps);
    // The deadline is shown only when the booking carries one; a held claim without it simply
    // lacks this line.
    if (held(booking) && booking.holdExpiresAt)
        panel->addFullWidthChild(companionProviderText(
            QStringLiteral("请等待用户在 ") + companionTime(booking.holdExpiresAt) +
                QStringLiteral(" 前确认，超时将释放占位。"),
            OrvatTextStyles::bodySmall, QStringLiteral("companion-progress-hold")));
    if (awaiting(booking))
        panel->addFullWidthChild(companionProviderText(
            QStringLiteral("用户已接受此次抢占。支付完成前不能开始服务，请刷新查看进度。"),
            OrvatTextStyles::bodySmall, QStringLiteral("companion-progress-awaiting")));
    column->addWidget(panel);

    auto *notice = companionProviderText(
        QStringLiteral("在用户完成支付前，本次预约不生效。请保留可服务时间，避免线下重复安排。"),
        OrvatTextStyles::bodySmall.withColor(OrvatColors::brand),
        QStringLiteral("companion-progress-notice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    // The selector must match the object name given to the text above; if only one of them is
    // changed, the background and the padding are lost.
    notice->setStyleSheet(QStringLiteral(
        "#companion-progress-notice { background: #E8F2ED; border-radius: 12px; padding: 12px; }"));
    column->addWidget(notice);

    // `booking` is only a reference for the length of this call, while the click comes later, so
    // the handler captures a copy of the id.
    const QString id = booking.id;
    m_order = nullptr;
    if (!active) {
        m_order = button(QStringLiteral("查看订单"), QStringLiteral("companion-progress-order"),
                         CompanionButtonLook::Filled);
        connect(m_order, &QPushButton::clicked, this, [this, id] {
            if (Router *router = Router::of(this))
                router->replace(AppRoutes::companionBookingPath(id));
        });
        column->addWidget(m_order);
    }
    m_workbench =
        button(QStringLiteral("返回工作台"), QStringLiteral("companion-progress-workbench"),
               CompanionButtonLook::Filled);
    connect(m_workbench, &QPushButton::clicked, this, [this] {
        // Without a router around the page the click does nothing.
        if (Router *router = Router::of(this))
            router->go(AppRoutes::companionProvider);
    });
    column->addWidget(m_workbench);
    m_withdraw = nullptr;
    // Both are needed: the status must still be the hold and the booking must grant the action.
    // Once the user has confirmed and payment is awaited, the button is no longer offered.
    if (held(booking) && booking.can(QStringLiteral("withdraw_claim"))) {
        m_withdraw =
            button(QStringLiteral("放弃本次抢占"), QStringLiteral("companion-progress-withdraw"),
                   CompanionButtonLook::Outlined);
        // A button made while a command is running must start disabled. A plain read is enough,
        // since update() already watches the runner.
        m_withdraw->setEnabled(!m_container.read(companionCommandsProvider).isLoading());
        connect(m_withdraw, &QPushButton::clicked, this, &CompanionClaimProgressPage::withdraw);
        column->addWidget(m_withdraw);
    }
    return content;
}

// The booking held at the click is copied into the coroutine. If there is no value, nothing is
// asked.
void CompanionClaimProgressPage::withdraw()
{
    const AsyncValue<CompanionBooking> value = m_container.read(companionBookingProvider(m_id));
    if (const CompanionBooking *booking = value.valueOrNull())
        spawn(runWithdraw(this, *booking), kTag);
}

QCoro::Task<> CompanionClaimProgressPage::runWithdraw(QPointer<CompanionClaimProgressPage> self,
                                                      CompanionBooking booking)
{
    const auto answer = co_await GuardedNavigation::runGuardedModal(
        self.data(), std::bind(askWithdraw, QPointer<QWidget>(self.data())));
    // Three cases end here without a command: the page has gone, the modal gave no result, or the
    // result is an empty std::any.
    if (!self || !answer || !answer->has_value())
        co_return;
    // The pointer form of any_cast gives null for another type instead of throwing, so only a true
    // bool goes on.
    const bool *yes = std::any_cast<bool>(&*answer);
    if (!yes || !*yes)
        co_return;
    ProviderContainer *container = &self->m_container;
    OrderedJson body = OrderedJson::object();
    // The version belongs to the booking as it was at the click. If the page moves on to version 8
    // while the dialog asks about version 7, the body still says 7.
    body["expected_version"] = booking.version;
    // Repository, booking id and body are bound now; the placeholder is filled with the key when
    // the runner calls the function. No pointer to the page is bound.
    std::function<QCoro::Task<>(QString)> run =
        std::bind(withdrawRun, container->read(companionRepositoryProvider), booking.id, body,
                  std::placeholders::_1);
    auto pending =
        container->read(companionCommandsProvider.notifier())
            .execute(QStringLiteral("withdraw-claim-") + booking.id, body, std::move(run));
    const auto done = co_await std::move(pending);
    // The container is reached through the page, so it is not used any more once the page is gone.
    if (!self)
        co_return;
    // These are invalidated whether or not the command succeeded, so the lists are read anew in
    // both cases.
    container->invalidate(companionProviderOrdersProvider);
    container->invalidate(companionProviderDashboardProvider);
    // The released slot leaves the schedule too.
    container->invalidate(companionProviderMonthProvider);
    // After success there is nothing left to follow here, and the page leaves for the workbench.
    if (done) {
        if (Router *router = Router::of(self.data()))
            router->go(AppRoutes::companionProvider);
        co_return;
    }
    // Reached only when the command did not succeed: the booking is read again, so that the page
    // shows its present status and the actions it still allows.
    container->invalidate(companionBookingProvider(booking.id));
}

} // namespace orvat
