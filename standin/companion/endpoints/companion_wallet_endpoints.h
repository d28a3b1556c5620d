#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The invitations of the benefits wallet under /api/v1/companion and
// /api/v2/companion: campaigns, invitations and appeals a page at a time, and
// the writes that make a code, bind an installation and appeal a record.
void addCompanionWalletRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
