#pragma once

#include <QtGlobal>

namespace orvat::standin {

class World;

// The companion marketplace of the demo, made once when it is empty:
// 13800000004 (林间晚风) is an approved service person taking orders as
// "小周"; 13800000001 "星河旅人" has orders in every state, the newest one
// still MATCHING and the others served by 小周, with their events, payments,
// refunds, a review, disputes and a pending cancellation request. Times
// follow the clock at seeding.
void seedCompanionMarket(World &world, qint64 now);

} // namespace orvat::standin
