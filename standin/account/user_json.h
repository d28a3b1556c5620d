#pragma once

#include "framework/json/json.h"
#include "user_store.h"

namespace orvat::standin {

struct IssuedTokens;

// ISO-8601 UTC text of milliseconds since the epoch ("2026-01-01T00:00:00Z").
std::string isoUtc(qint64 epochMillis);

// The current user as sign-in results and token refreshes carry it: every key
// of the client's user model, ids as text, absent values as null.
OrderedJson userJson(const UserRecord &user);

// The signed-in user's own profile (GET /me, PUT /me/onboarding): top-level
// identity, then "profile", "statistics", "creator", "creator_application",
// "capabilities" and "interests".
OrderedJson profileJson(const UserRecord &user, const QList<UserInterest> &interests);

// An authenticated session result: tokens, their expiries, the next step and the user.
OrderedJson sessionJson(const IssuedTokens &tokens, const UserRecord &user);

} // namespace orvat::standin
