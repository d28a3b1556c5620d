#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The test control of filed reports (served only with --control):
//
//   GET  /control/reports?phone=: {items: [{id, target_type, target_id, status}]},
//        the account's reports, newest first.
//   POST /control/reports/{id}/decision {status: "pending" | "processing" |
//        "accepted" | "rejected" | "closed", note?}: the platform's answer;
//        a decided status is handled now, the others not yet.
//   PUT  /control/reports/list-refusal {phone, status: 403 | 404 | null}: the
//        account's GET /me/reports answers that status until set to null.
void addReportControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
