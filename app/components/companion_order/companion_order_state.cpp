/*
 * Turns an order's status, the viewer's role and the service type into the words a booking page
 * shows, keeping no state of its own. companionOrderState reduces the role to one of three
 * viewers, then tests the statuses one after another and returns at the first match, choosing the
 * wording for that viewer inside the branch. The page titles come from a separate function that
 * compares the raw role string itself, so a new role has to be handled in both places.
 */
#include "companion_order_state.h"

namespace orvat {

namespace {

enum class Viewer { Buyer, Provider, Delegate };

// The match is exact, case included. An empty or unknown role becomes Buyer, so that viewer is
// addressed as the one who confirms and pays.
Viewer viewerOf(const QString &role)
{
    if (role == QLatin1String("provider"))
        return Viewer::Provider;
    if (role == QLatin1String("delegate"))
        return Viewer::Delegate;
    return Viewer::Buyer;
}

} // namespace

CompanionOrderState companionOrderState(const QString &status, const QString &viewerRole,
                                        const QString &serviceType)
{
    const Viewer viewer = viewerOf(viewerRole);
    const bool buyer = viewer == Viewer::Buyer;
    const bool provider = viewer == Viewer::Provider;
    // The braces fill icon, title and description in the order the struct declares them. All three
    // are QString, so swapping two would still compile.
    if (status == QLatin1String("MATCHING")) {
        return {QStringLiteral("search"), QStringLiteral("正在寻找合适的服务人员"),
                buyer ? QStringLiteral("人员接单后，你可查看资料并确认。")
                      : QStringLiteral("人员接单后，由购买人查看资料并确认。")};
    }
    // Three wordings: provider and buyer return early, and the last return is left for the
    // delegate, who can neither choose the person nor pay.
    if (status == QLatin1String("CANDIDATE_HELD")) {
        if (provider)
            return {QStringLiteral("person_check"), QStringLiteral("已抢占，等待用户确认"),
                    QStringLiteral("当前尚未形成已付款预约。")};
        if (buyer)
            return {QStringLiteral("person_check"), QStringLiteral("已有人员接单，请确认"),
                    QStringLiteral("确认人员后进入付款，支付结果核验后预约生效。")};
        return {QStringLiteral("person_check"), QStringLiteral("等待购买人确认服务人员"),
                QStringLiteral("人员选择和付款由购买人完成。")};
    }
    if (status == QLatin1String("AWAITING_PAYMENT")) {
        if (buyer)
            return {QStringLiteral("payment"), QStringLiteral("待付款"),
                    QStringLiteral("核对费用后完成付款，支付结果以平台核验为准。")};
        return {QStringLiteral("payment"), QStringLiteral("等待用户付款"),
                QStringLiteral("由购买人完成付款，付款确认前预约尚未生效。")};
    }
    // Title and description vary independently: a provider on a "shanghai_disney" order gets "已预约
    // · 待出行" together with the text about the start code.
    if (status == QLatin1String("BOOKED")) {
        return {QStringLiteral("calendar"),
                serviceType == QLatin1String("shanghai_disney") ? QStringLiteral("已预约 · 待出行")
                                                                : QStringLiteral("已预约 · 待服务"),
                provider ? QStringLiteral("按约定时间到场，与现场联系人核验开始码后开始服务。")
                         : QStringLiteral("出发前请沟通集合位置与服务安排。")};
    }
    if (status == QLatin1String("IN_SERVICE")) {
        return {QStringLiteral("service"), QStringLiteral("服务进行中"),
                provider ? QStringLiteral("结束服务时请与现场联系人核对，并验证结束确认码。")
                         : QStringLiteral("请按已确认安排接受服务，改期或加时需双方确认。")};
    }
    if (status == QLatin1String("AWAITING_COMPLETION")) {
        if (buyer)
            return {QStringLiteral("flag"), QStringLiteral("待确认完成"),
                    QStringLiteral("请核对实际服务，确认完成或申请售后。")};
        return {QStringLiteral("flag"), QStringLiteral("等待用户确认完成"),
                QStringLiteral("服务已结束，等待购买人核对。结算结果另行确认。")};
    }
    if (status == QLatin1String("COMPLETED")) {
        return {QStringLiteral("check"), QStringLiteral("服务已完成"),
                provider ? QStringLiteral("可在历史服务记录中查看本段记录，收入以实际结算为准。")
                         : QStringLiteral("可查看服务记录、评价及售后处理结果。")};
    }
    // The buyer's text keeps cancellation and refund apart, because a cancelled order does not
    // show that money has been returned.
    if (status == QLatin1String("CANCELLED")) {
        return {
            QStringLiteral("cancel"), QStringLiteral("订单已取消"),
            buyer ? QStringLiteral("本次预约已结束。退款按独立退款记录处理，取消不代表款项已退回。")
                  : QStringLiteral(
                        "本次预约已结束，无需继续到场服务。相关申请可查看本人的售后记录。")};
    }
    if (status == QLatin1String("CLOSED")) {
        return {QStringLiteral("lock"), QStringLiteral("订单已关闭"),
                buyer
                    ? QStringLiteral("本次预约已关闭。若已发起支付，请继续查看付款核验和退款结果。")
                    : QStringLiteral("本次预约已关闭，无需继续到场服务。")};
    }
    // Any status not matched above, an empty one included, ends here with neutral text that
    // promises nothing about the order.
    return {QStringLiteral("help"), QStringLiteral("订单状态待核验"),
            QStringLiteral("请刷新状态或联系平台查看，当前信息仅供查询。")};
}

QString companionOrderDetailTitle(const QString &status, const QString &viewerRole)
{
    // The role wins over the status: a provider opening a CANCELLED order still sees "服务订单详情". The
    // status titles below are reached by the remaining viewers.
    if (viewerRole == QLatin1String("provider"))
        return QStringLiteral("服务订单详情");
    if (viewerRole == QLatin1String("delegate"))
        return QStringLiteral("现场服务详情");
    if (status == QLatin1String("CANDIDATE_HELD"))
        return QStringLiteral("确认服务人员");
    if (status == QLatin1String("AWAITING_PAYMENT"))
        return QStringLiteral("待付款订单");
    if (status == QLatin1String("COMPLETED"))
        return QStringLiteral("已完成订单");
    if (status == QLatin1String("CANCELLED"))
        return QStringLiteral("已取消订单");
    if (status == QLatin1String("CLOSED"))
        return QStringLiteral("已关闭订单");
    // MATCHING, BOOKED, IN_SERVICE and AWAITING_COMPLETION have no title of their own and share
    // this one with unknown statuses.
    return QStringLiteral("行程详情");
}

QString companionOrderDetailTitleUnloaded()
{
    return QStringLiteral("订单详情");
}

} // namespace orvat
