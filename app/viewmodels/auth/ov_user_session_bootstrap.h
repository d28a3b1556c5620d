#pragma once

#include "framework/state/provider.h"

namespace orvat {

// Completes a session restored at start-up: when the current-user cache has
// no user for it, the user is loaded once (GET /me), its id joins the stored
// session and the user is cached. A result that arrives after a sign-out,
// a new sign-in or under another account is dropped; a failure ends the task
// quietly. Runs once per run, from the first watch of the root widget; its
// value tells whether a loaded user was taken.
QCoro::Task<bool> bootstrapOVUserSession(Ref ref);
inline const FutureProvider<bool> ovUserSessionBootstrapProvider(bootstrapOVUserSession);

} // namespace orvat
