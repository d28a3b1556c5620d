#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;
class AppearanceWorld;

// The control of profile appearance (served with --control; loopback tools
// only). Each takes the account's "phone" and answers what it set:
//
//   PUT /control/membership-appearance/other-device
//       {phone, frame_id?, badge_visible?, theme_id?}: changes the given
//       fields as another device would; the revision moves on.
//   PUT /control/membership-appearance/lose-next-answer {phone, lose}: the
//       next command takes effect and is recorded, but its connection closes
//       without an answer (as does every resend of it).
//   PUT /control/membership-appearance/operation-reads
//       {phone, state: "processing" | "not_found", count}: the next `count`
//       operation reads answer that state instead of the record.
//   PUT /control/membership-appearance/projection-lifetime {phone, seconds}:
//       how long the account's public projection is declared valid (1-3600).
//   PUT /control/membership-appearance/fail-next-snapshot {phone, fail}: the
//       next snapshot read answers 500.
void addAppearanceControlRoutes(Router &router, EndpointContext &context, AppearanceWorld &world);

} // namespace orvat::standin
