#pragma once

#include "app/models/companion/companion_booking.h"
#include "framework/json/json.h"

namespace orvat::test {

// A buyer's scheduled order as the service sends it; `patch` replaces keys.
inline Json companionBookingJson(const Json &patch = Json::object())
{
    Json booking = {
        {"id", "7"},
        {"version", 3},
        {"status", "MATCHING"},
        {"viewer_role", "buyer"},
        {"service_type", "shanghai_disney"},
        {"product_title", "上海迪士尼一日陪玩"},
        {"product_id", "p1"},
        {"start_at", "2026-12-20T01:00:00Z"},
        {"end_at", "2026-12-20T09:00:00Z"},
        {"adults", 2},
        {"children", 1},
        {"duration_minutes", 480},
        {"total_minor", 60000},
        {"payable_minor", 60000},
        {"provider_income_minor", 48000},
        {"allowed_actions", Json::array()},
    };
    for (auto it = patch.begin(); it != patch.end(); ++it)
        booking[it.key()] = it.value();
    return booking;
}

inline CompanionBooking companionBooking(const Json &patch = Json::object())
{
    return CompanionBooking::fromJson(companionBookingJson(patch));
}

} // namespace orvat::test
