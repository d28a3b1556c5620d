#pragma once

namespace orvat::standin {

class Router;
struct HallSummaryAvailability;

// The test control of the hall summaries (served only with --control and
// --test):
//
//   PUT /control/hall-summaries  {offered: true | false}: false makes GET
//       /api/v1/creator-hall-summaries answer 404, as a service without it
//       does; true brings it back. The answer echoes the flag.
void addHallSummaryControlRoutes(Router &router, HallSummaryAvailability &availability);

} // namespace orvat::standin
