/*
 * Loads one trip change and turns it, together with its booking, into what a viewer may see and
 * do: a refusal, a list of actions, and the wording for cost, status and pay. Apart from the
 * loader, these are plain functions without shared state, so each answer depends only on its
 * arguments. The refusal compares ids and roles while the button rule does not compare ids, so a
 * caller has to ask both before it acts. Statuses are compared as strings, and one outside the
 * known names gets neutral wording of its own.
 */
#include "companion_change_detail.h"

#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"

namespace orvat {

namespace {

// The match is exact and case-sensitive, so a status that no list names falls through to the
// caller's last return.
bool statusIn(const CompanionChange &change, std::initializer_list<const char *> statuses)
{
    for (const char *status : statuses)
        if (change.status == QLatin1String(status))
            return true;
    return false;
}

// Callers express the sign themselves, in words or as + or -, so -5000 and 5000 both give
// companionMoney(5000).
QString absoluteMoney(qint64 fen)
{
    return companionMoney(fen < 0 ? -fen : fen);
}

} // namespace

QCoro::Task<CompanionChange> loadCompanionChangeDetail(Ref ref, QString changeId)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    CompanionPath path("/changes");
    path.id(changeId);
    auto pending = repository->read(std::move(path), &CompanionChange::fromJson);
    CompanionChange change = co_await std::move(pending);
    co_return change;
}

QString companionChangeActionName(CompanionChangeAction action)
{
    // There is no default case, so a compiler that checks enum switches can point here when an
    // action is added. Pay leaves by break to give the function a return after the switch.
    switch (action) {
    case CompanionChangeAction::Accept:
        return QStringLiteral("accept");
    case CompanionChangeAction::Reject:
        return QStringLiteral("reject");
    case CompanionChangeAction::Confirm:
        return QStringLiteral("confirm");
    case CompanionChangeAction::Pay:
        break;
    }
    return QStringLiteral("pay");
}

QString companionChangeActionLabel(CompanionChangeAction action)
{
    switch (action) {
    case CompanionChangeAction::Accept:
        return QStringLiteral("同意变更");
    case CompanionChangeAction::Reject:
        return QStringLiteral("拒绝变更");
    case CompanionChangeAction::Confirm:
        return QStringLiteral("确认变更生效");
    case CompanionChangeAction::Pay:
        break;
    }
    return QStringLiteral("确认并支付差额");
}

std::optional<QString> companionChangeRefusal(const CompanionChange &change,
                                              const CompanionBooking &booking,
                                              const QString &routeBookingId,
                                              const QString &routeChangeId)
{
    // Change and booking are each held against the route's ids, which also proves that they belong
    // together. This comes before the role check, so a mismatch reads as a missing record whatever
    // the viewer's role.
    if (change.id != routeChangeId || change.bookingId != routeBookingId ||
        booking.id != routeBookingId)
        return QStringLiteral("变更记录不存在或不属于当前订单");
    if (booking.viewerRole != QLatin1String("buyer") &&
        booking.viewerRole != QLatin1String("provider"))
        return QStringLiteral("当前身份不可查看该变更记录");
    return std::nullopt;
}

QList<CompanionChangeAction> companionChangeButtons(const CompanionChange &change,
                                                    const CompanionBooking &booking)
{
    QList<CompanionChangeAction> buttons;
    // An empty list here means no decision can be taken, even when the change itself allows some.
    if (booking.workflow != kCompanionScheduledWorkflow)
        return buttons;
    const bool buyer = booking.viewerRole == QLatin1String("buyer");
    for (CompanionChangeAction action :
         {CompanionChangeAction::Accept, CompanionChangeAction::Reject,
          CompanionChangeAction::Confirm, CompanionChangeAction::Pay}) {
        const bool decision =
            action == CompanionChangeAction::Accept || action == CompanionChangeAction::Reject;
        // Both conditions must hold. If the change allows accept and confirm, a provider gets only
        // Accept, while a buyer gets both.
        if (change.can(companionChangeActionName(action)) && (buyer || decision))
            buttons.append(action);
    }
    return buttons;
}

bool companionChangeActionPays(CompanionChangeAction action, const CompanionChange &change)
{
    // Confirm with a difference of 5000 goes to payment; with 0 or -5000 there is nothing to
    // collect, so it stays a plain decision.
    return action == CompanionChangeAction::Pay ||
           (action == CompanionChangeAction::Confirm && change.differenceMinor > 0);
}

QString companionChangeCostLabel(const CompanionChange &change, const CompanionBooking &booking)
{
    const qint64 d = change.differenceMinor;
    const QString amount = absoluteMoney(d);
    // Zero is settled first, so in each later choice "not above zero" means a reduction.
    if (d == 0)
        return QStringLiteral("本次费用无变化");
    if (statusIn(change, {"committed"}))
        return (d > 0 ? QStringLiteral("本次费用已增加 ") : QStringLiteral("本次费用已减少 ")) +
               amount;
    if (statusIn(change, {"rejected", "expired", "cancelled"}))
        return (d > 0 ? QStringLiteral("原拟增加费用 ") : QStringLiteral("原拟减少费用 ")) + amount;
    // This narrower case must stand before the general pending and ready one. A ready change with
    // a difference of 5000 asks for payment only if pay is allowed on a scheduled booking;
    // otherwise it reads as a planned increase.
    if (d > 0 && statusIn(change, {"ready"}) && booking.workflow == kCompanionScheduledWorkflow &&
        change.can(QStringLiteral("pay")))
        return QStringLiteral("需要补付 ") + amount;
    if (statusIn(change, {"pending", "ready"}))
        return (d > 0 ? QStringLiteral("拟增加费用 ") : QStringLiteral("预计退差 ")) + amount;
    // An unknown status claims neither a planned nor a finished change, only the signed amount.
    return QStringLiteral("本次费用变化 ") + (d > 0 ? QStringLiteral("+") : QStringLiteral("-")) +
           amount;
}

QString companionChangeExplanation(const CompanionChange &change)
{
    if (statusIn(change, {"committed"}))
        return QStringLiteral("本次变更已生效，付款情况请查看付款记录，到账结果以退款记录为准。");
    if (statusIn(change, {"rejected", "expired", "cancelled"}))
        return QStringLiteral("该变更未生效，所示为申请时的费用调整。若曾发起付款，请核对付款及"
                              "退款记录。");
    if (statusIn(change, {"pending", "ready"}))
        return QStringLiteral("双方同意后，由购买人确认最终费用；需要补款时，以平台核验付款后的"
                              "结果为准。");
    return QStringLiteral("当前变更状态尚未核验，请刷新状态或联系平台。");
}

std::optional<QString> companionChangeProviderDelta(const CompanionChange &change)
{
    // A missing value differs from zero: missing gives no line at all, while zero gives a line
    // with a plus sign.
    if (!change.providerDeltaMinor)
        return std::nullopt;
    const qint64 delta = *change.providerDeltaMinor;
    return QStringLiteral("本段约定报酬变化 ") +
           (delta >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + absoluteMoney(delta);
}

} // namespace orvat
