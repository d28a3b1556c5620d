/*
 * Works out what an order's progress panel says and then draws it. The first half is a function
 * that turns a booking and a given time into a plain view of title, steps and lines, without
 * reading the clock or touching widgets. The second half is a widget that builds its labels once
 * from such a view and keeps a copy. It has no way to update itself, so a changed booking needs a
 * new view and a new widget.
 */
#include "companion_order_lifecycle.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion/companion_step_strip.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_status_groups.h"
#include "companion_order_state.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>

namespace orvat {

// The checks run in display order and are mostly independent, so one booking can collect several
// lines; moving a block moves its line on screen.
CompanionLifecycleView companionLifecycleView(const CompanionBooking &booking,
                                              const QDateTime &nowUtc)
{
    CompanionLifecycleView view;
    const bool terminal = companionOrderIsTerminal(booking);
    const bool preService = CompanionStatusGroups::preService().contains(booking.status);
    const bool provider = booking.viewerRole == QLatin1String("provider");
    // Terminal is tested first and wins over the pre-service group.
    view.title = terminal     ? QStringLiteral("订单结果")
                 : preService ? QStringLiteral("预约进度")
                              : QStringLiteral("履约进度");
    // A terminal order keeps empty steps and currentStep -1, which makes the widget leave out the
    // strip.
    if (!terminal) {
        view.steps = {QStringLiteral("需求发布"), QStringLiteral("确认人员"),
                      QStringLiteral("预约生效"), QStringLiteral("服务完成")};
        view.currentStep = companionStatusStep(booking.status);
    }
    auto add = [&view](QString text, bool flagged = false) {
        view.lines.append({std::move(text), flagged});
    };
    if (preService && booking.quoteExpiresAt && !provider)
        add(QStringLiteral("报价有效至 ") + companionTime(booking.quoteExpiresAt));
    // The text asks the viewer to requote, so it appears only when the booking allows that action.
    if (booking.quoteExpired && booking.can(QStringLiteral("requote")))
        add(QStringLiteral("原报价已过期。请重新核算并确认当前费用，确认后将重新匹配服务人员。"));
    if (CompanionStatusGroups::candidate().contains(booking.status) && booking.holdExpiresAt) {
        // Either the booking's own flag or the passed time ends the hold. The comparison is
        // strict: with a hold until 10:00:00, the deadline still shows at exactly 10:00:00 and the
        // refresh hint from the next millisecond.
        if (booking.holdExpired || nowUtc > *booking.holdExpiresAt)
            add(QStringLiteral("人员保留时间已到，请刷新订单状态"));
        else
            add(QStringLiteral("人员保留至 ") + companionTime(booking.holdExpiresAt));
    }
    const bool buyerReason =
        !booking.cancellationReason.isEmpty() && booking.viewerRole == QLatin1String("buyer");
    // Fallback for a finished order that would get no time or reason line. For example, a provider
    // viewing an order whose only detail is a cancellation reason gets the status title, because
    // that reason is shown to buyers alone.
    if (terminal && !booking.serviceStartedAt && !booking.serviceEndedAt && !booking.completedAt &&
        booking.statusReason.isEmpty() && !buyerReason) {
        add(QStringLiteral("订单状态：") +
            companionOrderState(booking.status, booking.viewerRole, booking.serviceType).title);
    }
    if (booking.serviceStartedAt)
        add(QStringLiteral("实际开始 ") + companionTime(booking.serviceStartedAt));
    if (booking.serviceEndedAt)
        add(QStringLiteral("实际结束 ") + companionTime(booking.serviceEndedAt));
    if (booking.completedAt)
        add(QStringLiteral("完成时间 ") + companionTime(booking.completedAt));
    if (!booking.statusReason.isEmpty())
        add(booking.statusReason);
    if (buyerReason)
        add(QStringLiteral("取消原因：") + booking.cancellationReason);
    if (booking.hasOpenDispute())
        add(QStringLiteral(
                "售后处理中，请查看处理进度；受影响的履约与资金操作以当前可用按钮为准。"),
            true);
    // An empty or unknown workflow also lands here, not just a known older one.
    if (booking.workflow != QLatin1String("scheduled_service_v1"))
        add(QStringLiteral("当前版本暂不支持此类订单的操作，可保留查看记录或联系平台。"));
    return view;
}

CompanionOrderLifecycle::CompanionOrderLifecycle(const CompanionLifecycleView &view,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("companion-order-lifecycle"));
    QList<QWidget *> children;
    children.append(new CompanionSectionTitle(view.title));
    if (!view.steps.isEmpty())
        children.append(new CompanionStepStrip(view.steps, view.currentStep));
    for (const auto &line : view.lines) {
        // The glyph is added to the visible text only; the accessible name below uses the bare
        // line.
        auto *label = new OrvatLabel(line.flagged ? QStringLiteral("⚠ ") + line.text : line.text);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setFont(OrvatTextStyles::bodyMedium.font());
        if (line.flagged) {
            // palette() gives a read-only reference, so a copy is changed and set back. Without a
            // colour group, setColor covers the active, inactive and disabled states.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, OrvatColors::destructive);
            label->setPalette(palette);
        }
        label->setAccessibleName(line.text);
        children.append(label);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(companionPanelOf(children));
}

} // namespace orvat
