#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the media endpoint (served only with --control).
//
//   PUT /control/content/post-media  {missing: bool}: while missing, GET
//       /post-media answers 404 as a service without the endpoint does, so
//       clients fall back to the pictures a post carries itself.
void addPostMediaControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
