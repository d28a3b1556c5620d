#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// Whether the service offers the hall summaries; the test control can take
// them away, so a client's "not offered" path can be driven.
struct HallSummaryAvailability
{
    bool offered = true;
};

// GET /api/v1/creator-hall-summaries?creator_ids=1,2&include_activity=true:
// for at most 20 creators (integer ids joined by ","; anything else is 400),
// in the order asked, unknown creators left out: the sign-in bucket (derived
// from the creator id: within 15 or 30 minutes, or none) valid for 45 s, and
// with `include_activity` the posts of the last 7 and 30 days and the latest
// post. Answers 404 while not offered.
void addHallSummaryRoutes(Router &router, EndpointContext &context,
                          HallSummaryAvailability &availability);

} // namespace orvat::standin
