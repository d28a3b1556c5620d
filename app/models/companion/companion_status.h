#pragma once

#include "app/config/companion_availability.h"

#include <QString>
#include <nlohmann/json.hpp>

namespace orvat {

// The user's switches for the companion service (GET /companion/status).
struct CompanionStatus
{
    bool enabled = false;        // the service may be used at all
    bool historyEnabled = false; // earlier orders may be viewed
    bool salesEnabled = false;   // new bookings may be made
    QString providerStatus;      // none, pending, approved, rejected or suspended

    // Only a JSON `true` turns a switch on; an empty object is all off.
    static CompanionStatus fromJson(const nlohmann::json &object);

    // What the request gate and the router judge by.
    CompanionSwitches switches() const { return {enabled, historyEnabled, salesEnabled}; }

    friend bool operator==(const CompanionStatus &, const CompanionStatus &) = default;
};

} // namespace orvat
