#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of share links (served only with --control), so a
// test can compare what the client copied with what the service handed out.
//
//   GET /control/share/links: {links: [{share_id, share_url, user_id,
//       target_type, target_id}], events: [{share_id, user_id, event_type,
//       share_mode, client_event_id}]}, oldest first.
void addShareControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
