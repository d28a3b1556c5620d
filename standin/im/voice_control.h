#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of voice messages (served only with --control): no client on
// this machine can record, so another account "records" one here.
//
//   POST /control/voice-messages  {from_phone, to_phone, format? ("aac", the
//        default, or "mp3"), duration_seconds? (1 to 60, default 3)}
//
// The audio is a few beeps of that length; the reply is the sent message.
void addVoiceControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
