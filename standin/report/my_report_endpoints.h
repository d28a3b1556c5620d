#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The account's own filed reports and what became of them:
//   GET /api/v1/me/reports        cursor, limit (20 unless asked, at most 50);
//                                 newest first, only the caller's
//   GET /api/v1/me/reports/{id}   only the caller's, else 404 40401
void addMyReportRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
