#pragma once

#include "framework/json/json.h"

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

// The catalogue's Disney day for two adults as a new MATCHING order `id` of
// `buyerId`, 09:00 to 17:00 Beijing time `days` after the day of `now`
// (negative: before it), made at `now`, with no events yet: what the demo's
// orders and the demands published for a service person start from.
Json disneyDayOrder(qint64 id, qint64 buyerId, qint64 now, int days);

} // namespace orvat::standin
