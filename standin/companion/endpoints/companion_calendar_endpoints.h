#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The service person's schedule under /companion (v1 and v2), for an
// approved service person:
//
//   GET    /provider/calendar?from&to&limit&cursor: the entries overlapping
//          [from, to) (ISO-8601 instants, at most 62 days apart), by start,
//          50 a page unless `limit` (1 to 100) says otherwise.
//   POST   /provider/calendar/date-ranges {start_date, end_date}: a declared
//          range of whole Beijing days, both included.
//   DELETE /provider/calendar/{id} {expected_version}: a declared range.
//
// Both writes need an "Idempotency-Key".
void addCompanionCalendarRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
