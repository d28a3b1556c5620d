#pragma once

#include "framework/json/json.h"
#include "http/reply.h"

#include <functional>

namespace orvat::standin {

struct EndpointContext;
struct RouteContext;
struct UserRecord;

// The frame every companion write shares: its "Idempotency-Key" is required
// and a repeated key answers the first result; the account must have the
// companion service; `admit` may refuse more before anything is taken; then
// what the control arranged for the account's next write (drop, hold or
// unavailable) happens to this one. `act` runs inside one transaction with
// the request's JSON object body and answers the written record.
using CompanionAct = std::function<OrderedJson(qint64 userId, const Json &body)>;
using CompanionAdmit = std::function<void(const UserRecord &user)>;

Reply companionWrite(EndpointContext &m, const RouteContext &route, const CompanionAct &act,
                     const CompanionAdmit &admit = {});

} // namespace orvat::standin
