#include "app/components/companion_order/companion_order_state.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

struct StateCase
{
    QString status;
    QString role;
    QString serviceType;
    QString title;
    QString description;
};

TEST(CompanionOrderStateTest, TitleAndDescriptionFollowStatusAndViewer)
{
    const QList<StateCase> cases{
        {"MATCHING", "buyer", "shanghai_disney", "正在寻找合适的服务人员",
         "人员接单后，你可查看资料并确认。"},
        {"MATCHING", "delegate", "x", "正在寻找合适的服务人员",
         "人员接单后，由购买人查看资料并确认。"},
        {"CANDIDATE_HELD", "", "x", "已有人员接单，请确认",
         "确认人员后进入付款，支付结果核验后预约生效。"},
        {"CANDIDATE_HELD", "provider", "x", "已抢占，等待用户确认", "当前尚未形成已付款预约。"},
        {"CANDIDATE_HELD", "delegate", "x", "等待购买人确认服务人员",
         "人员选择和付款由购买人完成。"},
        {"AWAITING_PAYMENT", "buyer", "x", "待付款",
         "核对费用后完成付款，支付结果以平台核验为准。"},
        {"AWAITING_PAYMENT", "provider", "x", "等待用户付款",
         "由购买人完成付款，付款确认前预约尚未生效。"},
        {"BOOKED", "buyer", "shanghai_disney", "已预约 · 待出行",
         "出发前请沟通集合位置与服务安排。"},
        {"BOOKED", "provider", "city_walk", "已预约 · 待服务",
         "按约定时间到场，与现场联系人核验开始码后开始服务。"},
        {"AWAITING_COMPLETION", "delegate", "x", "等待用户确认完成",
         "服务已结束，等待购买人核对。结算结果另行确认。"},
        {"CANCELLED", "buyer", "x", "订单已取消",
         "本次预约已结束。退款按独立退款记录处理，取消不代表款项已退回。"},
        {"CLOSED", "provider", "x", "订单已关闭", "本次预约已关闭，无需继续到场服务。"},
        {"PAYMENT_PENDING", "buyer", "x", "订单状态待核验",
         "请刷新状态或联系平台查看，当前信息仅供查询。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.status + "/" + c.role).toStdString());
        const auto state = companionOrderState(c.status, c.role, c.serviceType);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.description, c.description);
        EXPECT_FALSE(state.icon.isEmpty());
    }
}

TEST(CompanionOrderStateTest, DetailTitleByRoleThenStatus)
{
    EXPECT_EQ(companionOrderDetailTitle("CANDIDATE_HELD", "provider"), "服务订单详情");
    EXPECT_EQ(companionOrderDetailTitle("CANDIDATE_HELD", "delegate"), "现场服务详情");
    EXPECT_EQ(companionOrderDetailTitle("CANDIDATE_HELD", "buyer"), "确认服务人员");
    EXPECT_EQ(companionOrderDetailTitle("AWAITING_PAYMENT", "buyer"), "待付款订单");
    EXPECT_EQ(companionOrderDetailTitle("COMPLETED", "buyer"), "已完成订单");
    EXPECT_EQ(companionOrderDetailTitle("CLOSED", "buyer"), "已关闭订单");
    EXPECT_EQ(companionOrderDetailTitle("IN_SERVICE", "buyer"), "行程详情");
    EXPECT_EQ(companionOrderDetailTitleUnloaded(), "订单详情");
}

} // namespace
} // namespace orvat
