#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The platform's side of segment appeals (served with --control):
//
//   POST /control/companion/history-appeals/{id} {status: "review_pending" |
//       "resolved" | "closed", resolution?: text of at most 500 characters}:
//       moves an appeal on; once it is resolved or closed the segment takes
//       a new one.
void addCompanionHistoryControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
