#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the content world (served only with --control).
//
//   PUT /control/content/like-projection  {pending: bool}: while pending, like
//       switches of posts and comments answer projection_pending true with the
//       count from before the change, as a service whose counters lag does.
void addContentControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
