#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The managers' side of community moderation:
//
//   GET  /api/v1/me/moderation-capabilities  {enabled, can_hide}
//   POST /api/v2/communities/{id}/content-holds  (managers; Idempotency-Key)
//   GET  /api/v2/communities/{id}/report-tasks  ?status=pending|platform_pending|completed
//        &cursor  (managers)
//   GET  /api/v2/communities/{id}/report-tasks/{caseId}
//   POST /api/v2/communities/{id}/report-tasks/{caseId}/submissions  (Idempotency-Key)
void addCommunityModerationRoutes(Router &router, EndpointContext &context);

// The control of it (served only with --control):
//
//   PUT  /control/moderation/capabilities  {phone, enabled?, can_hide?}: what
//        the account's capability read answers, any JSON value (a missing one
//        goes back to the default: true for the managers of a community).
//   POST /control/moderation/cases/{id}/decision  {outcome: "confirmed" |
//        "rejected", restore?: bool}: the platform decides a case it reviews.
void addCommunityModerationControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
