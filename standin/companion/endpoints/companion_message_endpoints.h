#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The service messages of an order under /api/v1/companion and
// /api/v2/companion, for its buyer and its service person:
//
//   GET  /bookings/{id}/messages?cursor=&limit=: newest first, 20 a page
//        (at most 50), `next_cursor` while older ones exist.
//   POST /bookings/{id}/messages {text} with an "Idempotency-Key": 1 to 2000
//        characters once trimmed, only while the order allows `messages`
//        (409 40901 otherwise); answers the stored message. A repeated key
//        answers the first result.
void addCompanionMessageRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
