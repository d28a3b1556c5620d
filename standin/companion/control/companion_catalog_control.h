#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the companion catalogue (served with --control):
//
//   PUT /control/companion/quote-life {seconds: 1..3600 | null}: how long a
//       new quote lives (null: the usual ten minutes).
//   PUT /control/companion/direct-demand-options {services?: 1 | 2,
//       terms_version?: n >= 1}: leaves one direct-demand service open (or
//       both again) and changes the terms version buyers must agree to.
//
//   PUT /control/companion/sales {phone, enabled}: opens or closes new
//       bookings for the account (its status's `sales_enabled`).
//
// Withholding the answer of the next write is PUT /control/companion/next-write
// {phone, fault: "hold", hold_ms} of the marketplace's control.
void addCompanionCatalogControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
