#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The creator tools: the creator's homepage, homepage settings and creator
// settings (each written under a quoted "If-Match" of its version), main
// interest change requests, and creator applications; with the control, the
// platform's decisions on applications and interest changes.
void addCreatorToolRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
